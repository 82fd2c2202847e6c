// The built-in configuration record and the pieces it is made of.
#include "config/app_context.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "config/pages.h"
#include "config/window_icon.h"

namespace {

using selvanite::config::app_context;

std::string base64_decode(const std::string& text) {
  gsize length = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &length);
  std::string decoded(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return decoded;
}

bool is_upper_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

TEST(AppContext, NamesTheApplication) {
  const shell::Context context = app_context({});
  EXPECT_EQ(context.product_name, "Tavelrune");
  EXPECT_EQ(context.identifier, "app.tavelrune.tracker");
  EXPECT_EQ(context.version.major, 0u);
  EXPECT_EQ(context.version.minor, 1u);
  EXPECT_EQ(context.version.patch, 3u);
  EXPECT_EQ(context.version.text(), "0.1.3");
  EXPECT_FALSE(context.automation);
}

TEST(AppContext, DescribesTheMainWindow) {
  const shell::Context context = app_context({});
  ASSERT_EQ(context.windows.size(), 1u);
  const shell::WindowOptions& main = context.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "track.html");
  EXPECT_EQ(main.title, "Tavelrune");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 860);
  EXPECT_EQ(main.min_width, 720);
  EXPECT_EQ(main.min_height, 480);
  EXPECT_FALSE(main.max_width);
  EXPECT_FALSE(main.max_height);
  EXPECT_FALSE(main.x);
  EXPECT_FALSE(main.y);
  EXPECT_TRUE(main.center);
  EXPECT_FALSE(main.decorations);
  EXPECT_EQ(main.theme, shell::Theme::Light);
  const std::vector<std::pair<const char*, bool>> flags = {{"resizable", main.resizable},
                                                           {"minimizable", main.minimizable},
                                                           {"maximizable", main.maximizable},
                                                           {"closable", main.closable},
                                                           {"visible", main.visible},
                                                           {"focus", main.focus},
                                                           {"focusable", main.focusable},
                                                           {"shadow", main.shadow},
                                                           {"!transparent", !main.transparent},
                                                           {"!skip_taskbar", !main.skip_taskbar},
                                                           {"!always_on_top", !main.always_on_top},
                                                           {"!maximized", !main.maximized}};
  for (const auto& [name, value] : flags) EXPECT_TRUE(value) << name;
}

TEST(AppContext, GivesTwoPluginsTheirSettings) {
  const nlohmann::json plugins = app_context({}).plugins;
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins.at("deep-link"), nlohmann::json::parse(R"({"desktop":{"schemes":["tavelrune"]}})"));
  const nlohmann::json& updater = plugins.at("updater");
  ASSERT_EQ(updater.size(), 2u);
  ASSERT_EQ(updater.at("endpoints").size(), 1u);

  const std::string url = updater.at("endpoints")[0].get<std::string>();
  EXPECT_EQ(url.size(), 62u) << url;
  EXPECT_TRUE(url.starts_with("https://")) << url;
  EXPECT_TRUE(url.ends_with("/releases/{{target}}/{{arch}}/latest.json")) << url;
  const std::string host = url.substr(8, url.find('/', 8) - 8);
  EXPECT_FALSE(host.empty());
  EXPECT_EQ(host.find_first_of(":@?#{}"), std::string::npos) << host;
}

TEST(AppContext, CarriesAMinisignPublicKeyFile) {
  const std::string pubkey = app_context({}).plugins.at("updater").at("pubkey").get<std::string>();
  ASSERT_EQ(pubkey.size(), 152u);
  const std::string file = base64_decode(pubkey);
  ASSERT_EQ(file.size(), 114u);

  const std::string comment = file.substr(0, 57);
  const std::string key_line = file.substr(57);
  ASSERT_EQ(comment.size(), 57u);
  EXPECT_EQ(comment.back(), '\n');
  EXPECT_TRUE(comment.starts_with("untrusted comment: ")) << comment;
  const std::string id_text = comment.substr(40, 16);
  EXPECT_TRUE(std::ranges::all_of(id_text, is_upper_hex)) << id_text;
  ASSERT_EQ(key_line.size(), 57u);
  EXPECT_EQ(key_line.back(), '\n');

  // The key line: algorithm "Ed", the 8-byte key id (little-endian), 32 bytes of public key.
  const std::string key = base64_decode(key_line.substr(0, 56));
  ASSERT_EQ(key.size(), 42u);
  EXPECT_EQ(key.substr(0, 2), "Ed");
  std::uint64_t id = 0;
  for (int i = 9; i >= 2; --i) id = id << 8 | static_cast<std::uint8_t>(key[std::size_t(i)]);
  char expected_id[17];
  std::snprintf(expected_id, sizeof expected_id, "%016llX", static_cast<unsigned long long>(id));
  EXPECT_EQ(id_text, expected_id);
}

TEST(AppContext, JoinsPermissionsPagesAndIcon) {
  static constexpr std::uint8_t bytes[] = {0x0b, 0x00, 0x80, 0x03};
  const shell::PageEntry entries[] = {{"/x", bytes, 0}};
  const shell::Context context = app_context(shell::PageTable{entries});
  EXPECT_EQ(context.pages.entries.data(), entries);
  EXPECT_EQ(context.pages.entries.size(), 1u);
  EXPECT_EQ(context.permissions.allowed.size(), 104u);
  EXPECT_TRUE(context.permissions.plugin_scopes.contains("opener"));
  ASSERT_TRUE(context.default_icon);
  EXPECT_EQ(context.default_icon->width, 32);
}

TEST(EmbeddedPages, AreSortedAndWholeAndHoldThePagesWhenBuilt) {
  const shell::PageTable table = selvanite::config::embedded_pages();
  EXPECT_TRUE(std::ranges::is_sorted(table.entries, {}, &shell::PageEntry::path));
  for (const shell::PageEntry& entry : table.entries) {
    const shell::AssetAnswer answer = shell::answer_asset(table, entry.path);
    EXPECT_EQ(answer.status, 200) << entry.path;
    EXPECT_EQ(answer.body.size(), entry.size) << entry.path;
  }
  if (!SELV_PAGES_EMBEDDED) {
    EXPECT_TRUE(table.entries.empty());
    return;
  }
  for (const std::string page : {"/track.html", "/hud.html", "/opponent.html"}) {
    EXPECT_EQ(shell::answer_asset(table, page).content_type, "text/html") << page;
  }
}

TEST(WindowIcon, IsTheApplicationIconAt32Pixels) {
  const auto icon = selvanite::config::default_window_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  ASSERT_EQ(icon->rgba.size(), 32u * 32u * 4u);
  const auto alpha = [&](int x, int y) { return icon->rgba[static_cast<std::size_t>(y * 32 + x) * 4 + 3]; };
  // Rounded corners are transparent, the middle opaque.
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 16), 255);
  EXPECT_EQ(alpha(16, 2), 255);
}

struct IconCase {
  const char* name;
  int width;
  int height;
  std::vector<std::uint8_t> rgba;
  bool valid;
  std::vector<std::uint8_t> expected;
};

TEST(WindowIcon, FromPixels) {
  const std::vector<IconCase> cases = {
      {"alpha kept", 2, 1, {1, 2, 3, 0, 4, 5, 6, 128}, true, {1, 2, 3, 0, 4, 5, 6, 128}},
      {"no alpha is opaque", 1, 2, {1, 2, 3, 0, 4, 5, 6, 0}, true, {1, 2, 3, 255, 4, 5, 6, 255}},
      {"too few pixels", 2, 2, {1, 2, 3, 4}, false, {}},
      {"too many pixels", 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}, false, {}},
      {"zero width", 0, 1, {}, false, {}},
      {"negative height", 1, -1, {1, 2, 3, 4}, false, {}},
  };
  for (const IconCase& c : cases) {
    const auto icon = selvanite::config::icon_from_rgba(c.width, c.height, c.rgba);
    ASSERT_EQ(icon.has_value(), c.valid) << c.name;
    if (!icon) continue;
    EXPECT_EQ(icon->width, c.width) << c.name;
    EXPECT_EQ(icon->height, c.height) << c.name;
    EXPECT_EQ(icon->rgba, c.expected) << c.name;
  }
}

}  // namespace
