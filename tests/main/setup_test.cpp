#include "main/setup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "desktop/memory.h"
#include "hud/hud_state.h"
#include "main/worker_threads.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"
#include "shell/testing/fake_global_shortcut.h"
#include "support/environment.h"
#include "sync/shared.h"
#include "sync/temp_dir.h"
#include "tiles/thread_desktop.h"
#include "tiles/tiles_state.h"
#include "updates/updates_paths.h"

using namespace selvanite;
namespace fixtures = selvanite::testing;
namespace fs = std::filesystem;

namespace {

// The worker threads that setup starts (the tiles loop, the move hook) look at an empty memory
// desktop, never at a display.
[[maybe_unused]] const bool threads_see_memory_desktop = [] {
  auto shared = std::make_shared<desktop::MemoryDesktop>();
  tiles::set_desktop_maker([shared]() -> selvanite::Result<std::shared_ptr<desktop::Desktop>> { return shared; });
  return true;
}();

class FakeDeepLink : public shell::DeepLink {
 public:
  std::vector<std::string> configured = {"tavelrune"};
  std::vector<std::string> registered;
  std::optional<std::string> refuse;  // this scheme fails
  std::vector<std::string> schemes() const override { return configured; }
  std::optional<std::string> current() const override { return std::nullopt; }
  shell::Result<void> register_scheme(std::string_view scheme) override {
    registered.emplace_back(scheme);
    if (refuse && scheme == *refuse) return selvanite::fail("no applications folder");
    return {};
  }
  void apply_rule(const std::vector<std::string>&) override {}
};

class FakeAutostart : public shell::Autostart {
 public:
  int enabled = 0;
  std::optional<std::string> refusal;
  shell::Result<void> enable() override {
    ++enabled;
    if (refusal) return selvanite::fail(*refusal);
    return {};
  }
  shell::Result<void> disable() override { return {}; }
  shell::Result<bool> is_enabled() const override { return enabled > 0; }
};

class Setup : public ::testing::Test {
 protected:
  // The update thread would ask the real release endpoint; its own tests run it on loopback.
  Setup() { selv_test::set_env("SELV_UPDATE_DISABLE", "1"); }

  std::shared_ptr<shell::testing::FakeApp> make_app(std::vector<std::string> args = {"/usr/bin/selvanite"}) {
    auto core = std::make_shared<shell::testing::FakeApp>(shell::Context{}, std::move(args));
    shell::WindowOptions main_window;
    main_window.label = "main";
    core->add_window(main_window);
    core->add_plugin(typeid(shell::DeepLink), &deep_link);
    core->add_plugin(typeid(shell::Autostart), &autostart);
    core->add_plugin(typeid(shell::GlobalShortcut), &shortcuts);
    core->set_data_dir(dir.path() / "data" / "app.tavelrune.tracker");
    core->set_log_dir(dir.path() / "state" / "app.tavelrune.tracker" / "logs");
    return core;
  }

  fs::path state_file() const { return dir.path() / "data" / "app.tavelrune.tracker" / "state.json"; }

  selv_test::UnsetAtEnd env_at_end{"SELV_UPDATE_DISABLE"};
  fixtures::TempDir dir;
  FakeDeepLink deep_link;
  FakeAutostart autostart;
  shell::testing::FakeGlobalShortcut shortcuts;
};

}  // namespace

TEST_F(Setup, PreparesEverythingInOrder) {
  fs::create_directories(state_file().parent_path());
  fixtures::write_file(state_file(), R"({"custom":["/hh"],"sent":{"/hh/a.txt":[12,1700000000]}})");
  auto core = make_app();
  const shell::AppHandle app(core);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(app::setup(app));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  EXPECT_EQ(deep_link.registered, std::vector<std::string>{"tavelrune"});
  // The default bindings, before any page hands the player's own over.
  EXPECT_EQ(shortcuts.registered().size(), 12u);
  EXPECT_TRUE(shortcuts.registered().contains("F9"));
  {
    const auto shared = sync::lock_shared(app);
    EXPECT_EQ(shared->custom, std::vector<std::string>{"/hh"});
    ASSERT_EQ(shared->sent.size(), 1u);
    EXPECT_EQ(shared->sent.at("/hh/a.txt"), (sync::FileStamp{12, 1700000000}));
    EXPECT_EQ(shared->state_path, state_file());
    EXPECT_FALSE(shared->token || shared->error || shared->last_attempt || shared->last_success);
    EXPECT_TRUE(shared->marks.empty() && shared->delivered.empty());
    EXPECT_FALSE(shared->sync_now || shared->busy || shared->more_pending || shared->keep_unreadable_file);
    EXPECT_EQ(shared->uploads, 0u);
  }
  EXPECT_FALSE(hud::lock_hud(app)->on);
  {
    const auto tiles = tiles::lock_tiles(app);
    EXPECT_TRUE(tiles->grid.cells.empty());
    EXPECT_FALSE(tiles->grid.auto_place || tiles->grid.pop || tiles->grid.hover);
  }
  EXPECT_EQ(autostart.enabled, 1);
  EXPECT_FALSE(core->window("main")->minimized);
  EXPECT_TRUE(fs::is_directory(dir.path() / "state" / "app.tavelrune.tracker" / "logs"));
  EXPECT_FALSE(fs::exists(dir.path() / "state" / "app.tavelrune.tracker" / "logs" / "updates.log"));
  const auto* paths = updates::updates_paths().get();
  ASSERT_NE(paths, nullptr);
  EXPECT_EQ(paths->log_file.filename(), "updates.log");
  EXPECT_EQ(paths->installer_stem, "tavelrune-update");
  EXPECT_EQ(core->pending_tasks(), 0u);

  // The close handler is attached: closing the main window ends the program with code 0.
  EXPECT_TRUE(core->fire("main", shell::WindowEventKind::CloseRequested));
  EXPECT_EQ(core->exit_code(), 0);
}

TEST_F(Setup, NoStateFileGivesTheEmptyStateAndCreatesNothing) {
  auto core = make_app();
  const shell::AppHandle app(core);
  ASSERT_TRUE(app::setup(app));
  EXPECT_TRUE(sync::lock_shared(app)->custom.empty());
  EXPECT_FALSE(sync::lock_shared(app)->keep_unreadable_file);
  EXPECT_FALSE(fs::exists(state_file().parent_path()));
}

TEST_F(Setup, AnUnreadableStateFileGivesTheEmptyStateAndIsKept) {
  fs::create_directories(state_file().parent_path());
  const std::string bytes = R"({"custom":["/hh"],"sent":{"a":[1.5,2]}})";
  fixtures::write_file(state_file(), bytes);
  auto core = make_app();
  const shell::AppHandle app(core);
  ASSERT_TRUE(app::setup(app));
  const auto shared = sync::lock_shared(app);
  EXPECT_TRUE(shared->custom.empty());
  EXPECT_TRUE(shared->sent.empty());
  EXPECT_TRUE(shared->keep_unreadable_file);
  EXPECT_EQ(fixtures::read_file(state_file()), bytes);
}

TEST_F(Setup, MinimizedOnlyForTheExactArgument) {
  struct Case {
    std::vector<std::string> args;
    bool minimized;
  };
  const Case cases[] = {
      {{"/usr/bin/selvanite", "--minimized"}, true},
      {{"/usr/bin/selvanite", "x", "--minimized", "--minimized"}, true},
      {{"--minimized"}, true},  // the program path counts too
      {{"/usr/bin/selvanite"}, false},
      {{"/usr/bin/selvanite", "--Minimized"}, false},
      {{"/usr/bin/selvanite", "-minimized"}, false},
      {{"/usr/bin/selvanite", "--minimized=1"}, false},
      {{"/usr/bin/selvanite", " --minimized"}, false},
      {{"/usr/bin/selvanite", "--minimised"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::asks_minimized(c.args), c.minimized) << c.args.back();
    auto core = make_app(c.args);
    ASSERT_TRUE(app::setup(shell::AppHandle(core)));
    EXPECT_EQ(core->window("main")->minimized, c.minimized) << c.args.back();
  }
}

TEST_F(Setup, WithoutTheMainWindowNothingFails) {
  auto core =
      std::make_shared<shell::testing::FakeApp>(shell::Context{}, std::vector<std::string>{"selvanite", "--minimized"});
  core->set_data_dir(dir.path() / "data");
  core->set_log_dir(dir.path() / "logs");
  EXPECT_TRUE(app::setup(shell::AppHandle(core)));  // no deep link nor autostart plugin either
}

TEST_F(Setup, AnUnresolvableDataFolderEndsSetupBeforeAnythingElse) {
  auto core = make_app({"selvanite", "--minimized"});
  core->fail_data_dir(true);
  const auto result = app::setup(shell::AppHandle(core));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "unknown path");
  EXPECT_EQ(deep_link.registered.size(), 1u);  // the scheme comes first
  EXPECT_EQ(autostart.enabled, 0);
  EXPECT_FALSE(core->window("main")->minimized);
  EXPECT_TRUE(core->window("main")->handlers.empty());
}

TEST_F(Setup, AnUnresolvableLogFolderEndsSetupAfterTheStates) {
  auto core = make_app();
  core->fail_log_dir(true);
  const shell::AppHandle app(core);
  const auto result = app::setup(app);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "unknown path");
  EXPECT_EQ(sync::lock_shared(app)->state_path, state_file());  // registered already
  EXPECT_EQ(autostart.enabled, 1);
  EXPECT_TRUE(core->window("main")->handlers.empty());  // no close handler
}

TEST_F(Setup, PluginFailuresAreLoggedOrDropped) {
  deep_link.configured = {"tavelrune", "other", "third"};
  deep_link.refuse = "other";
  autostart.refusal = "no autostart folder";
  auto core = make_app();
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(app::setup(shell::AppHandle(core)));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[selvanite] start-up launch not set | Error: no autostart folder\n");
  EXPECT_EQ(deep_link.registered, (std::vector<std::string>{"tavelrune", "other"}));
}

TEST_F(Setup, TheLogFolderIsCreatedWithItsParents) {
  auto core = make_app();
  const fs::path logs = dir.path() / "a" / "b" / "c" / "logs";
  core->set_log_dir(logs);
  ASSERT_TRUE(app::setup(shell::AppHandle(core)));
  EXPECT_TRUE(fs::is_directory(logs));

  fixtures::write_file(dir.path() / "file", "x");  // a folder that cannot be made is no failure
  core = make_app();
  core->set_log_dir(dir.path() / "file" / "logs");
  EXPECT_TRUE(app::setup(shell::AppHandle(core)));
}

TEST(UpdateThread, AnyValueOfTheSwitchTurnsItOff) {
  struct Case {
    std::optional<std::string> value;
    bool wanted;
  };
  const Case cases[] = {{std::nullopt, true}, {"", false}, {"0", false}, {"1", false}, {"\xFF\xFE", false}};
  for (const auto& c : cases) {
    if (c.value) {
      selv_test::set_env("SELV_UPDATE_DISABLE", c.value->c_str());
    } else {
      selv_test::unset_env("SELV_UPDATE_DISABLE");
    }
    EXPECT_EQ(app::update_thread_wanted(), c.wanted) << c.value.value_or("(absent)");
  }
  selv_test::unset_env("SELV_UPDATE_DISABLE");
}

TEST(WorkerThreads, OneTableInTheOrderOfCreation) {
  const std::vector<std::string_view> expected = {"update", "sync",      "HUD refresh", "HUD tracking",
                                                  "tiles",  "move hook", "hover",       "pop"};
  std::vector<std::string_view> names;
  for (const auto& row : app::worker_threads()) names.push_back(row.name);
  EXPECT_EQ(names, expected);
}

namespace {
std::vector<std::string>* ran = nullptr;
void first_body(const shell::AppHandle&) { ran->push_back("first"); }
void throwing_body(const shell::AppHandle&) { throw std::runtime_error("boom"); }
void third_body(const shell::AppHandle&) { ran->push_back("third"); }
}  // namespace

TEST(WorkerThreads, StartedInOrderUntilOneCannotBeCreated) {
  std::vector<std::string> bodies_run;
  ran = &bodies_run;
  auto core = std::make_shared<shell::testing::FakeApp>();
  const shell::AppHandle app(core);
  const app::WorkerThread rows[] = {
      {"first", first_body}, {"not landed", nullptr}, {"throwing", throwing_body}, {"third", third_body}};

  std::vector<std::function<void()>> spawned;
  auto spawn = [&](std::function<void()> body) -> selvanite::Result<void> {
    spawned.push_back(std::move(body));
    return {};
  };
  ASSERT_TRUE(app::start_worker_threads(app, rows, spawn));
  ASSERT_EQ(spawned.size(), 3u);  // the row without a body starts nothing
  ::testing::internal::CaptureStderr();
  for (auto& body : spawned) body();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[selvanite] the throwing thread stopped | Error: boom\n");
  EXPECT_EQ(bodies_run, (std::vector<std::string>{"first", "third"}));

  spawned.clear();
  int attempts = 0;
  auto failing = [&](std::function<void()>) -> selvanite::Result<void> {
    if (++attempts == 2) return selvanite::fail("Resource temporarily unavailable");
    return {};
  };
  const auto result = app::start_worker_threads(app, rows, failing);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "Resource temporarily unavailable");
  EXPECT_EQ(attempts, 2);  // nothing after the failed one
  ran = nullptr;
}

TEST(WorkerThreads, AThreadThatCannotBeCreatedEndsTheProcessWith101) {
  EXPECT_EXIT(app::end_for_unspawned_thread(selvanite::Error{"Resource temporarily unavailable"}),
              ::testing::ExitedWithCode(101), "failed to spawn thread: Resource temporarily unavailable");
}
