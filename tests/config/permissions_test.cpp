// Which window's page may call which shell or plugin command, judged on the program's own tables.
#include "shell/permissions.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/permission_tables.h"

namespace {

using shell::CallOrigin;
using shell::Permissions;

const Permissions& tables() {
  static const Permissions permissions = selvanite::config::permission_tables();
  return permissions;
}

constexpr const char* k_overlay = "hud-0123456789abcdef";
constexpr const char* k_granted = "";  // expected result: the call goes through

std::string refusal(const std::string& name) { return "Command " + name + " not allowed by ACL"; }

// The decision as text: empty when granted, else the refusal text.
std::string decide(const std::string& window, const std::string& name, bool local = true) {
  const auto result = shell::check_command_access(
      tables(), name, CallOrigin{window, window, local, local ? "" : "https://example.com"});
  return result ? std::string() : result.error().text;
}

struct AccessCase {
  std::string window;
  std::string name;
  std::string expected;  // k_granted or the exact refusal
};

void PrintTo(const AccessCase& c, std::ostream* out) { *out << c.window << " calls " << c.name; }

class CommandAccess : public testing::TestWithParam<AccessCase> {};

TEST_P(CommandAccess, DecidesAsTheTablesSay) {
  const AccessCase& c = GetParam();
  EXPECT_EQ(decide(c.window, c.name), c.expected) << c.window << " calls " << c.name;
}

std::vector<AccessCase> access_cases() {
  std::vector<AccessCase> cases = {
      // Closing is for the main window only.
      {"main", "plugin:window|close", k_granted},
      {k_overlay, "plugin:window|close", refusal("plugin:window|close")},
      {"opponent", "plugin:window|close", refusal("plugin:window|close")},
      // Own commands pass from every window though no table names them.
      {"main", "status", k_granted},
      {k_overlay, "hud_rows", k_granted},
      {"opponent", "api_fetch", k_granted},
      {"unknown-window", "status", k_granted},
      // Patterns cover the whole label, case-sensitively.
      {"hud-", "plugin:event|listen", k_granted},
      {"HUD-0a", "plugin:event|listen", refusal("plugin:event|listen")},
      {"hudx", "plugin:event|listen", refusal("plugin:event|listen")},
      {"main2", "plugin:window|close", refusal("plugin:window|close")},
      {"Main", "plugin:window|close", refusal("plugin:window|close")},
      {"", "plugin:event|listen", refusal("plugin:event|listen")},
      // Names are looked up byte for byte.
      {"main", "plugin:Window|close", refusal("plugin:Window|close")},
      {"main", "plugin:window|close ", refusal("plugin:window|close ")},
      {"main", "plugin:window|", refusal("plugin:window|")},
      {"main", "plugin:", refusal("plugin:")},
      // The link opener: main and opponent, never an overlay.
      {"main", "plugin:opener|open_url", k_granted},
      {"opponent", "plugin:opener|open_url", k_granted},
      {"opponent", "plugin:opener|reveal_item_in_dir", k_granted},
      {k_overlay, "plugin:opener|open_url", refusal("plugin:opener|open_url")},
      {"main", "plugin:opener|open_path", refusal("plugin:opener|open_path")},
      // The main page's title bar.
      {"main", "plugin:window|maximize", k_granted},
      {"main", "plugin:window|unmaximize", k_granted},
      {"main", "plugin:window|toggle_maximize", k_granted},
      {"main", "plugin:window|start_dragging", k_granted},
      {"main", "plugin:window|minimize", k_granted},
      {"opponent", "plugin:window|minimize", refusal("plugin:window|minimize")},
      {k_overlay, "plugin:window|start_dragging", refusal("plugin:window|start_dragging")},
      {"main", "plugin:window|set_size", refusal("plugin:window|set_size")},
      {"main", "plugin:window|show", refusal("plugin:window|show")},
      {"main", "plugin:webview|create_webview_window", refusal("plugin:webview|create_webview_window")},
      // Queries every window may make.
      {"main", "plugin:window|is_maximized", k_granted},
      {k_overlay, "plugin:window|is_maximized", k_granted},
      {"opponent", "plugin:window|is_maximized", k_granted},
      {k_overlay, "plugin:app|version", k_granted},
      {"opponent", "plugin:event|unlisten", k_granted},
      // Main-only plugin commands.
      {"main", "plugin:deep-link|get_current", k_granted},
      {"opponent", "plugin:deep-link|get_current", refusal("plugin:deep-link|get_current")},
      {"main", "plugin:deep-link|register", refusal("plugin:deep-link|register")},
      {"main", "plugin:dialog|open", k_granted},
      {"main", "plugin:dialog|message", k_granted},
      {"main", "plugin:dialog|ask", refusal("plugin:dialog|ask")},
      {k_overlay, "plugin:dialog|save", refusal("plugin:dialog|save")},
  };
  // Notifications, shortcuts, start at logon and updates are reached only through own commands.
  const std::map<std::string, std::vector<std::string>> never_granted = {
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
        "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
        "register_listener", "remove_active", "remove_listener", "request_permission", "show"}},
      {"global-shortcut", {"is_registered", "register", "register_all", "unregister", "unregister_all"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
  };
  for (const auto& [plugin, commands] : never_granted) {
    for (const std::string& command : commands) {
      const std::string name = "plugin:" + plugin + "|" + command;
      for (const char* window : {"main", k_overlay, "opponent"}) {
        cases.push_back({window, name, refusal(name)});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Windows, CommandAccess, testing::ValuesIn(access_cases()));

TEST(CommandAccess, RemotePagesAreRefusedEverything) {
  for (const std::string name : {"status", "plugin:window|is_maximized", "plugin:app|version"}) {
    EXPECT_EQ(decide("main", name, /*local=*/false), refusal(name)) << name;
  }
}

TEST(CommandAccess, GrantCarriesTheMatchingEntries) {
  const auto entries =
      shell::check_command_access(tables(), "plugin:window|is_maximized", CallOrigin{k_overlay, k_overlay, true, ""});
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().windows, std::vector<std::string>{"hud-*"});

  const auto own = shell::check_command_access(tables(), "status", CallOrigin{"main", "main", true, ""});
  ASSERT_TRUE(own.has_value());
  EXPECT_TRUE(own->empty());
}

TEST(CommandAccess, ChannelFetchIsNeverRefusedForWantOfAnEntry) {
  EXPECT_EQ(decide(k_overlay, std::string(shell::k_channel_fetch_command)), k_granted);
}

shell::PermissionEntry entry(std::vector<std::string> windows, std::vector<std::string> webviews = {},
                             std::optional<std::string> remote_url_pattern = std::nullopt) {
  shell::PermissionEntry made;
  made.local = !remote_url_pattern;
  made.remote_url_pattern = std::move(remote_url_pattern);
  made.windows = std::move(windows);
  made.webviews = std::move(webviews);
  return made;
}

TEST(CommandAccess, DeniedTableWinsAndRemoteEntriesFitTheirOrigin) {
  Permissions permissions;
  permissions.allowed["plugin:a|x"] = {entry({"*"})};
  permissions.denied["plugin:a|x"] = {entry({"hud-*"})};
  permissions.allowed["plugin:a|y"] = {entry({"main"}, {}, "https://*.example.com/*")};
  permissions.allowed["plugin:a|z"] = {entry({}, {"w"})};
  const auto judge = [&](std::string_view name, const CallOrigin& origin) {
    return shell::check_command_access(permissions, name, origin).has_value();
  };
  EXPECT_TRUE(judge("plugin:a|x", {"main", "", true, ""}));
  EXPECT_FALSE(judge("plugin:a|x", {"hud-1", "", true, ""}));
  EXPECT_TRUE(judge("plugin:a|y", {"main", "", false, "https://www.example.com/page"}));
  EXPECT_FALSE(judge("plugin:a|y", {"main", "", false, "https://example.org/page"}));
  EXPECT_FALSE(judge("plugin:a|y", {"main", "", true, ""}));
  // A webview pattern alone is enough.
  EXPECT_TRUE(judge("plugin:a|z", {"other", "w", true, ""}));
  EXPECT_FALSE(judge("plugin:a|z", {"other", "v", true, ""}));
}

struct PatternCase {
  std::string pattern;
  std::string label;
  bool matches;
};

void PrintTo(const PatternCase& c, std::ostream* out) { *out << '"' << c.pattern << "\" against \"" << c.label << '"'; }

class LabelPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(LabelPattern, CoversTheWholeLabel) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(shell::label_matches(c.pattern, c.label), c.matches)
      << '"' << c.pattern << "\" against \"" << c.label << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelPattern,
                         testing::Values(PatternCase{"main", "main", true}, PatternCase{"main", "main2", false},
                                         PatternCase{"main", "mai", false}, PatternCase{"main", "MAIN", false},
                                         PatternCase{"main", "", false}, PatternCase{"hud-*", "hud-", true},
                                         PatternCase{"hud-*", "hud-0123456789abcdef", true},
                                         PatternCase{"hud-*", "HUD-0a", false}, PatternCase{"hud-*", "hudx", false},
                                         PatternCase{"hud-*", "xhud-1", false}, PatternCase{"*", "", true},
                                         PatternCase{"*", "anything", true}, PatternCase{"", "", true},
                                         PatternCase{"", "a", false}, PatternCase{"a*b*c", "abc", true},
                                         PatternCase{"a*b*c", "axxbyyc", true}, PatternCase{"a*b*c", "axxbyyca", false},
                                         PatternCase{"a*c", "abcbc", true}, PatternCase{"**", "x", true},
                                         PatternCase{"h?d", "hud", false}, PatternCase{"h?d", "h?d", true}));

// The grants as the shell's permission manifests describe them: each window's permission list
// resolved over the default sets. Written out independently of the program's table.
using CommandSet = std::set<std::string>;

std::map<std::string, CommandSet> manifest_default_sets() {
  const auto names = [](const std::string& prefix, const std::vector<std::string>& commands) {
    CommandSet set;
    for (const std::string& command : commands) set.insert(prefix + command);
    return set;
  };
  std::map<std::string, CommandSet> sets = {
      {"core:app", names("plugin:app|", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                                         "supports_multiple_windows", "version", "shell_version"})},
      {"core:event", names("plugin:event|", {"emit", "emit_to", "listen", "unlisten"})},
      {"core:image", names("plugin:image|", {"from_bytes", "from_path", "new", "rgba", "size"})},
      {"core:menu", names("plugin:menu|", {"append",
                                           "create_default",
                                           "get",
                                           "insert",
                                           "is_checked",
                                           "is_enabled",
                                           "items",
                                           "new",
                                           "popup",
                                           "prepend",
                                           "remove",
                                           "remove_at",
                                           "set_accelerator",
                                           "set_as_app_menu",
                                           "set_as_help_menu_for_nsapp",
                                           "set_as_window_menu",
                                           "set_as_windows_menu_for_nsapp",
                                           "set_checked",
                                           "set_enabled",
                                           "set_icon",
                                           "set_text",
                                           "text"})},
      {"core:path", names("plugin:path|", {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                                           "resolve", "resolve_directory"})},
      {"core:resources", names("plugin:resources|", {"close"})},
      {"core:tray", names("plugin:tray|", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                                           "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                                           "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"})},
      {"core:webview",
       names("plugin:webview|", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"})},
      {"core:window", names("plugin:window|",
                            {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
                             "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
                             "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
                             "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
                             "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
                             "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
                             "scale_factor",       "scene_identifier",   "theme",           "title"})},
      {"deep-link", names("plugin:deep-link|", {"get_current"})},
      {"dialog", names("plugin:dialog|", {"message", "save", "open"})},
      // allow-default-urls names no command, only the URL scope.
      {"opener", names("plugin:opener|", {"open_url", "reveal_item_in_dir"})},
  };
  CommandSet core;
  for (const auto& [group, set] : sets) {
    if (group.starts_with("core:")) core.insert(set.begin(), set.end());
  }
  sets["core"] = core;
  return sets;
}

std::map<std::string, CommandSet> expected_grants() {
  auto sets = manifest_default_sets();
  const auto unite = [&](const std::vector<std::string>& groups, const CommandSet& extra) {
    CommandSet set = extra;
    for (const std::string& group : groups) set.insert(sets[group].begin(), sets[group].end());
    return set;
  };
  return {
      {"main", unite({"core", "deep-link", "dialog", "opener"},
                     {"plugin:window|close", "plugin:window|maximize", "plugin:window|minimize",
                      "plugin:window|unmaximize", "plugin:window|toggle_maximize", "plugin:window|start_dragging"})},
      {k_overlay, unite({"core"}, {})},
      {"opponent", unite({"core", "opener"}, {})},
  };
}

TEST(PermissionTables, GrantEachWindowTheUnionOfItsDefaultSets) {
  const std::map<std::string, std::size_t> counts = {{"main", 104}, {k_overlay, 92}, {"opponent", 94}};
  for (const auto& [window, expected] : expected_grants()) {
    CommandSet granted;
    for (const auto& [name, entries] : tables().allowed) {
      if (!decide(window, name).empty()) continue;
      granted.insert(name);
    }
    EXPECT_EQ(granted, expected) << window;
    EXPECT_EQ(granted.size(), counts.at(window)) << window;
  }
}

TEST(PermissionTables, HoldOnlyLocalSinglePatternEntries) {
  EXPECT_EQ(tables().allowed.size(), 104u);
  EXPECT_TRUE(tables().denied.empty());
  EXPECT_TRUE(tables().command_scopes.empty());
  std::size_t entries = 0;
  for (const auto& [name, list] : tables().allowed) {
    for (const shell::PermissionEntry& entry : list) {
      ++entries;
      EXPECT_TRUE(entry.local) << name;
      EXPECT_FALSE(entry.remote_url_pattern) << name;
      EXPECT_EQ(entry.windows.size(), 1u) << name;
      EXPECT_TRUE(entry.webviews.empty()) << name;
      EXPECT_FALSE(entry.scope) << name;
    }
  }
  EXPECT_EQ(entries, 92u * 3 + 2u * 2 + 10u);
}

TEST(PermissionTables, OpenerScopeAllowsWebMailAndPhoneLinks) {
  ASSERT_EQ(tables().plugin_scopes.size(), 1u);
  const shell::ScopeLists& opener = tables().plugin_scopes.at("opener");
  const std::vector<nlohmann::json> expected = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(opener.allow, expected);
  EXPECT_TRUE(opener.deny.empty());
}

}  // namespace
