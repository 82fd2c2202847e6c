// Launcher entries for the scheme handler and start at logon, and the mimeapps.list edit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "plugins/desktop_entry.h"
#include "plugins/mimeapps.h"
#include "plugins/scheme_handler.h"
#include "plugins/xdg_paths.h"
#include "scratch_folder.h"
#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

namespace {

using plugins_test::read_text;
using plugins_test::ScratchFolder;
using plugins_test::write_text;

struct ExecCase {
  std::vector<std::string> command;
  const char* field_codes;
  const char* expected;  // as written in the file
};

TEST(DesktopEntry, ExecQuotingAndEscaping) {
  const ExecCase cases[] = {
      {{"/usr/bin/selvanite"}, "%u", "/usr/bin/selvanite %u"},
      {{"/opt/selvanite/selvanite", "--minimized"}, "", "/opt/selvanite/selvanite --minimized"},
      {{"/home/a b/selvanite"}, "%u", "\"/home/a b/selvanite\" %u"},
      // Quoted: ", `, $ and \ get a backslash; then the string escape doubles every backslash.
      {{"/x/it's"}, "", "\"/x/it's\""},
      {{"/x/a\"b"}, "", "\"/x/a\\\\\"b\""},
      {{"/x/$HOME"}, "", "\"/x/\\\\$HOME\""},
      {{"/x/`id`"}, "", "\"/x/\\\\`id\\\\`\""},
      {{"/x/back\\slash"}, "", "\"/x/back\\\\\\\\slash\""},
      {{"/x/100%"}, "", "/x/100%%"},
      {{"/x/100% sure"}, "", "\"/x/100%% sure\""},
      {{"/x/tab\there"}, "", "\"/x/tab\\there\""},
      {{"/x/semi;colon", ""}, "", "\"/x/semi;colon\" \"\""},
      {{"/x/ünï"}, "%u", "/x/ünï %u"},
      {{"/x/a~b", "(c)", "d|e&f*g?h#i<j>k"}, "", "\"/x/a~b\" \"(c)\" \"d|e&f*g?h#i<j>k\""},
  };
  for (const auto& c : cases) {
    const auto value = shell::plugins::exec_value(c.command, c.field_codes);
    ASSERT_TRUE(value.has_value()) << c.expected;
    EXPECT_EQ(*value, c.expected) << c.command.front();
  }
}

TEST(DesktopEntry, ExecRefusesTextThatIsNotUtf8) {
  const auto value = shell::plugins::exec_value({"/x/\xff"});
  ASSERT_FALSE(value.has_value());
  EXPECT_NE(value.error().text.find("not UTF-8"), std::string::npos);
  EXPECT_FALSE(shell::plugins::exec_value({}).has_value());
}

TEST(DesktopEntry, StringValues) {
  EXPECT_EQ(shell::plugins::escape_string_value("Tavelrune"), "Tavelrune");
  EXPECT_EQ(shell::plugins::escape_string_value(" lead"), "\\slead");
  EXPECT_EQ(shell::plugins::escape_string_value("a\nb\tc\rd\\e f"), "a\\nb\\tc\\rd\\\\e f");
}

struct MimeCase {
  const char* name;
  const char* before;
  const char* after;
};

TEST(MimeApps, SetsTheDefaultAndKeepsEverythingElse) {
  const MimeCase cases[] = {
      {"empty file", "", "[Default Applications]\nx-scheme-handler/tavelrune=t.desktop;\n"},
      {"other groups only", "[Added Associations]\ntext/plain=gedit.desktop;\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
       "x-scheme-handler/tavelrune=t.desktop;\n"},
      {"group present, key absent",
       "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n\n[Removed Associations]\n"
       "image/png=x.desktop;\n",
       "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n"
       "x-scheme-handler/tavelrune=t.desktop;\n\n[Removed Associations]\nimage/png=x.desktop;\n"},
      {"key replaced in place, duplicates dropped",
       "[Default Applications]\na/b=1;\nx-scheme-handler/tavelrune = old.desktop;\nc/d=2;\n"
       "x-scheme-handler/tavelrune=older.desktop;\n",
       "[Default Applications]\na/b=1;\nx-scheme-handler/tavelrune=t.desktop;\nc/d=2;\n"},
      {"same key in another group untouched", "[Added Associations]\nx-scheme-handler/tavelrune=other.desktop;\n",
       "[Added Associations]\nx-scheme-handler/tavelrune=other.desktop;\n\n"
       "[Default Applications]\nx-scheme-handler/tavelrune=t.desktop;\n"},
      {"no final line break", "[Default Applications]\ntext/html=f.desktop;",
       "[Default Applications]\ntext/html=f.desktop;\nx-scheme-handler/tavelrune=t.desktop;\n"},
      {"similar key is another key", "[Default Applications]\nx-scheme-handler/tavelrune2=z.desktop;\n",
       "[Default Applications]\nx-scheme-handler/tavelrune2=z.desktop;\n"
       "x-scheme-handler/tavelrune=t.desktop;\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::plugins::with_default_application(c.before, "x-scheme-handler/tavelrune", "t.desktop"), c.after)
        << c.name;
  }
}

TEST(MimeApps, EditsTheFileThroughASymbolicLink) {
  ScratchFolder folder;
  write_text(folder.path() / "dotfiles/mimeapps.list", "[Default Applications]\na/b=1;\n");
  std::filesystem::create_symlink(folder.path() / "dotfiles/mimeapps.list", folder.path() / "mimeapps.list");
  ASSERT_TRUE(shell::plugins::set_default_application(folder.path() / "mimeapps.list", "x/y", "z.desktop"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "mimeapps.list"));
  EXPECT_EQ(read_text(folder.path() / "dotfiles/mimeapps.list"), "[Default Applications]\na/b=1;\nx/y=z.desktop;\n");
}

TEST(MimeApps, LeavesAFileItCannotReadAsItIs) {
  ScratchFolder folder;
  const auto file = folder.path() / "mimeapps.list";
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a FIFO (an open that would block)", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
      {"a link to a device that reads without end", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
      {"a folder", [&] { std::filesystem::create_directory(file); }},
      {"over the size cap",
       [&] { write_text(file, "[Default Applications]\n" + std::string(shell::plugins::max_mimeapps_size, '#')); }},
  };
  for (const auto& c : cases) {
    c.plant();
    struct stat before {};
    ASSERT_EQ(lstat(file.c_str(), &before), 0) << c.name;
    const auto set = shell::plugins::set_default_application(file, "x/y", "z.desktop");
    ASSERT_FALSE(set.has_value()) << c.name;
    EXPECT_NE(set.error().text.find("cannot read " + file.string()), std::string::npos) << set.error().text;
    struct stat after {};
    ASSERT_EQ(lstat(file.c_str(), &after), 0) << c.name;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(after.st_size, before.st_size) << c.name;
    std::filesystem::remove(file);
  }
  // Missing is no failure: the file is made.
  ASSERT_TRUE(shell::plugins::set_default_application(file, "x/y", "z.desktop"));
  EXPECT_EQ(read_text(file), "[Default Applications]\nx/y=z.desktop;\n");
}

TEST(SchemeHandler, WritesTheEntryAndTheDefault) {
  ScratchFolder folder;
  write_text(folder.path() / "config/mimeapps.list", "[Default Applications]\ntext/html=f.desktop;\n");
  const shell::plugins::SchemeHandlerTarget target{folder.path() / "data", folder.path() / "config",
                                                   "app.tavelrune.tracker", "Tavelrune", "/opt/my apps/selvanite"};
  const std::vector<std::string> schemes{"tavelrune"};
  ASSERT_TRUE(shell::plugins::register_scheme_handler(target, schemes));
  const auto entry = folder.path() / "data/applications/app.tavelrune.tracker-handler.desktop";
  EXPECT_EQ(read_text(entry),
            "[Desktop Entry]\nType=Application\nName=Tavelrune\n"
            "Exec=\"/opt/my apps/selvanite\" %u\nTerminal=false\nNoDisplay=true\n"
            "MimeType=x-scheme-handler/tavelrune;\n");
  EXPECT_EQ(read_text(folder.path() / "config/mimeapps.list"),
            "[Default Applications]\ntext/html=f.desktop;\n"
            "x-scheme-handler/tavelrune=app.tavelrune.tracker-handler.desktop;\n");
  // Registering again changes nothing.
  ASSERT_TRUE(shell::plugins::register_scheme_handler(target, schemes));
  EXPECT_EQ(read_text(folder.path() / "config/mimeapps.list"),
            "[Default Applications]\ntext/html=f.desktop;\n"
            "x-scheme-handler/tavelrune=app.tavelrune.tracker-handler.desktop;\n");
}

TEST(SchemeHandler, RefusesWhatIsNotAScheme) {
  ScratchFolder folder;
  const shell::plugins::SchemeHandlerTarget target{folder.path() / "data", folder.path() / "config", "id", "P", "/x"};
  for (const char* bad : {"", "1abc", "ta velrune", "a/b", "tavelrune:"}) {
    const std::vector<std::string> schemes{bad};
    const auto result = shell::plugins::register_scheme_handler(target, schemes);
    EXPECT_FALSE(result.has_value()) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "data"));
}

shell::Context product_context() {
  shell::Context context;
  context.product_name = "Tavelrune";
  context.identifier = "app.tavelrune.tracker";
  return context;
}

TEST(LaunchPath, TheInstallersCommandWhenItLeadsToTheProgram) {
  ScratchFolder folder;
  const auto tree = folder.path() / "lib" / "tavelrune" / "0.1.3";
  const auto program = tree / "bin" / "selvanite";
  const auto command = folder.path() / "bin" / "tavelrune";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::create_directories(command.parent_path());
  std::ofstream(program) << "program";
  std::filesystem::create_symlink(program, command);
  const auto other = folder.path() / "other";
  std::ofstream(other) << "another program";

  struct Case {
    std::string marker;  // "" for no marker file
    std::filesystem::path expected;
  };
  const std::vector<Case> cases{
      {"", program},
      {command.string() + "\n", command},
      {command.string(), command},
      {other.string() + "\n", program},                        // leads elsewhere
      {(folder.path() / "missing").string() + "\n", program},  // leads nowhere
      {"bin/tavelrune\n", program},                            // not absolute
  };
  for (const Case& c : cases) {
    std::filesystem::remove(tree / "launch-link");
    if (!c.marker.empty()) std::ofstream(tree / "launch-link") << c.marker;
    EXPECT_EQ(shell::plugins::launch_path(program), c.expected) << c.marker;
  }
}

TEST(Autostart, EnableWritesTheEntryDisableRemovesIt) {
  ScratchFolder folder;
  folder.use_as_xdg_home();
  auto fake = std::make_shared<shell::testing::FakeApp>(product_context());
  auto autostart = shell::make_autostart({"--minimized"});
  ASSERT_TRUE(autostart->start(shell::AppHandle(fake)));

  const auto entry = folder.path() / "config/autostart/Tavelrune.desktop";
  ASSERT_EQ(autostart->is_enabled(), false);
  ASSERT_TRUE(autostart->enable());
  ASSERT_EQ(autostart->is_enabled(), true);
  const auto exe = shell::plugins::executable_path();
  ASSERT_TRUE(exe.has_value());
  const std::string text = read_text(entry);
  EXPECT_NE(text.find("\nName=Tavelrune\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=" + *shell::plugins::exec_value({exe->string(), "--minimized"}) + "\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;
  struct stat info {};
  ASSERT_EQ(stat(entry.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  ASSERT_TRUE(autostart->enable());  // again: still one entry
  ASSERT_TRUE(autostart->disable());
  EXPECT_EQ(autostart->is_enabled(), false);
  EXPECT_TRUE(autostart->disable());  // nothing to remove is no failure
}

TEST(Autostart, PageCommandsAnswerLikeTheMethods) {
  ScratchFolder folder;
  folder.use_as_xdg_home();
  auto fake = std::make_shared<shell::testing::FakeApp>(product_context());
  const shell::AppHandle app(fake);
  auto autostart = shell::make_autostart({"--minimized"});
  ASSERT_TRUE(autostart->start(app));
  const auto call = [&](std::string_view command) {
    std::pair<bool, std::string> answer;
    shell::Responder responder([&](bool ok, std::string text) { answer = {ok, std::move(text)}; });
    const shell::Json args = shell::Json::object();
    const std::vector<shell::PermissionEntry> entries;
    shell::PluginCall plugin_call{command, args, entries, "main", app, responder};
    EXPECT_TRUE(autostart->handle(plugin_call));
    return answer;
  };
  EXPECT_EQ(call("is_enabled"), std::make_pair(true, std::string("false")));
  EXPECT_EQ(call("enable"), std::make_pair(true, std::string("null")));
  EXPECT_EQ(call("is_enabled"), std::make_pair(true, std::string("true")));
  EXPECT_EQ(call("disable"), std::make_pair(true, std::string("null")));
}

TEST(Autostart, FailsClearlyBeforeStartOrWithoutAName) {
  ScratchFolder folder;
  folder.use_as_xdg_home();
  auto autostart = shell::make_autostart({"--minimized"});
  const auto result = autostart->enable();
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().text.find("product name"), std::string::npos);
}

}  // namespace
