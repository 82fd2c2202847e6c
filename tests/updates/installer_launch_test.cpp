// Starting a pending installer: the file in its private folder, the detached process with its
// arguments, and the two takers of the slot, closing the main window and the Update command.
#include "updates/installer_launch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "../support/environment.h"
#include "closing_main_window.h"
#include "shell/testing/fake_app.h"
#include "support/leftovers.h"
#include "tools/fake_web_service.h"
#include "tools/installer_record.h"
#include "tools/release_signing.h"
#include "updates/install_request.h"
#include "updates/pending_installer.h"
#include "updates/updates_paths.h"

namespace {

using namespace std::chrono_literals;
using namespace selvanite::updates;
using selvanite::Result;
using selvanite::testing::read_bytes;
using shell::testing::FakeApp;
namespace fs = std::filesystem;

const std::string recording_installer = selvanite::testing::recording_installer();

selvanite::MemoryFile bytes_of(const std::string& text) {
  return *selvanite::MemoryFile::from(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::optional<selvanite::testing::InstallerRecord> wait_for_record(const fs::path& file) {
  return selvanite::testing::wait_for_installer_record(file, 10s);
}

// Whether the process is gone for good: ended and reaped, no zombie left.
bool reaped(long pid) {
  for (int i = 0; i < 1000; ++i) {
    if (!fs::exists("/proc/" + std::to_string(pid))) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class InstallerLaunchTest : public ::testing::Test {
 protected:
  InstallerLaunchTest() {
    selv_test::set_env("SELV_TEST_RECORD", record_file().c_str());
    selv_test::set_env("SELV_TEST_MARK", "inherited");
    selv_test::set_env("TMPDIR", temp().c_str());
    fs::create_directories(temp());
  }
  ~InstallerLaunchTest() override {
    selv_test::unset_env("TMPDIR");
    (void)take_pending();
  }

  [[nodiscard]] fs::path temp() const { return folder.path() / "tmp"; }
  [[nodiscard]] fs::path record_file() const { return folder.path() / "record"; }
  [[nodiscard]] std::vector<fs::path> temp_entries() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(temp())) entries.push_back(entry.path());
    return entries;
  }

  selv_test::TempFolder folder{"selv-launch-"};
};

TEST_F(InstallerLaunchTest, WritesTheBytesIntoAPrivateFolderAndStartsThemDetached) {
  struct Case {
    std::string version;
    bool restart;
    std::string name;
    std::string args;
  };
  const std::vector<Case> cases{
      {"0.2.0", false, "tavelrune-update-0.2.0.run", "/S /UPDATE"},
      {"v0.2.1-rc.1", true, "tavelrune-update-0.2.1-rc.1.run", "/P /UPDATE /R"},
  };
  // A descriptor of the program that the installer must not get.
  const int marker = ::open((folder.path() / "marker").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(marker, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    fs::remove(record_file());
    const std::string text = selvanite::testing::recording_installer(c.version);
    const auto bytes = bytes_of(text);
    const auto path = launch_installer_in(temp(), "tavelrune-update", c.version, bytes, c.restart);
    ASSERT_TRUE(path) << path.error().text;
    EXPECT_EQ(path->filename(), c.name);
    EXPECT_EQ(path->parent_path().parent_path(), temp());
    EXPECT_TRUE(path->parent_path().filename().string().starts_with("tavelrune-update-"));
    struct stat info {};
    ASSERT_EQ(::stat(path->parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(read_bytes(*path), text);

    const auto record = wait_for_record(record_file());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, c.args);
    EXPECT_TRUE(record->own_session());
    EXPECT_EQ(record->mark, "inherited") << "the program's environment";
    EXPECT_EQ(record->descriptors.find("marker"), std::string::npos) << record->descriptors;
    EXPECT_NE(record->descriptors.find("0 -> /dev/null"), std::string::npos) << record->descriptors;
    EXPECT_NE(record->descriptors.find("2 -> /dev/null"), std::string::npos) << record->descriptors;
    EXPECT_TRUE(reaped(record->pid));
  }
  ::close(marker);
}

TEST_F(InstallerLaunchTest, AFailedLaunchLeavesNothingBehind) {
  const auto bytes = bytes_of(recording_installer);
  const fs::path a_file = folder.path() / "a-file";
  selvanite::testing::write_bytes(a_file, "x");
  struct Case {
    fs::path folder;
    std::string version;
    std::string error;  // the start of the error text
  };
  const std::vector<Case> cases{
      {folder.path() / "missing", "0.2.0", "cannot create a private folder in " + (folder.path() / "missing").string()},
      {a_file, "0.2.0", "cannot create a private folder in " + a_file.string() + ": Not a directory"},
      {temp(), "../../0.2.0", "the version `../../0.2.0` is not a semantic version"},
      {temp(), "0.2.0/x", "the version `0.2.0/x` is not a semantic version"},
  };
  for (const Case& c : cases) {
    const auto path = launch_installer_in(c.folder, "tavelrune-update", c.version, bytes, false);
    ASSERT_FALSE(path) << c.version;
    EXPECT_TRUE(path.error().text.starts_with(c.error)) << path.error().text;
  }
  EXPECT_TRUE(temp_entries().empty());
  EXPECT_FALSE(fs::exists(record_file()));
}

TEST_F(InstallerLaunchTest, AFileThatCannotBeWrittenWhollyIsRemovedWithItsFolder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto write_past_the_limit = [this] {
    const selvanite::MemoryFile bytes = bytes_of(std::string(5000, 'x'));  // before the limit, which binds it too
    // A file-size limit makes the write fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 1000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto path = launch_installer_in(temp(), "tavelrune-update", "0.2.0", bytes, false);
    const bool ok = !path && path.error().text.find("File too large") != std::string::npos && temp_entries().empty();
    std::_Exit(ok ? 0 : 1);  // no exit handlers in the death test's child, which shares its parent's state
  };
  EXPECT_EXIT(write_past_the_limit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(InstallerLaunchTest, TheStemIsTheOneSetupFixed) {
  (void)updates_paths().set({folder.path() / "updates.log", "tavelrune-update"});
  const auto path = launch_installer("0.3.0", bytes_of(recording_installer), false);
  ASSERT_TRUE(path) << path.error().text;
  EXPECT_EQ(path->filename(), updates_paths().get()->installer_stem + "-0.3.0.run");
  EXPECT_EQ(path->parent_path().parent_path(), temp());
  ASSERT_TRUE(wait_for_record(record_file()));
}

TEST_F(InstallerLaunchTest, ClosingTheMainWindowStartsThePendingInstallerSilentlyAndEndsWithZero) {
  auto core = std::make_shared<FakeApp>();
  ASSERT_TRUE(add_closing_main_window(core));
  const shell::AppHandle app(core);

  // Nothing pending: no file, no process, no line.
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(core->fire("main", shell::WindowEventKind::CloseRequested));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(core->exit_code(), 0);
  EXPECT_TRUE(temp_entries().empty());

  // A temporary folder that is a file: the failure line, and still exit code 0.
  const fs::path a_file = folder.path() / "a-file";
  selvanite::testing::write_bytes(a_file, "x");
  selv_test::set_env("TMPDIR", a_file.c_str());
  ASSERT_TRUE(store_pending({"0.2.1", "", bytes_of(recording_installer)}));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(core->fire("main", shell::WindowEventKind::CloseRequested));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[updates] could not start installer for 0.2.1: cannot create a private folder in " + a_file.string() +
                ": Not a directory (os error 20)\n");
  EXPECT_EQ(core->exit_code(), 0);
  selv_test::set_env("TMPDIR", temp().c_str());

  ASSERT_TRUE(store_pending({"0.2.0", "notes", bytes_of(recording_installer)}));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(core->fire("main", shell::WindowEventKind::CloseRequested));
  // Once an installer has started, a later close starts none, even with another one pending.
  ASSERT_TRUE(store_pending({"0.2.2", "", bytes_of(recording_installer)}));
  EXPECT_TRUE(core->fire("main", shell::WindowEventKind::CloseRequested));
  const std::string lines = ::testing::internal::GetCapturedStderr();
  const auto record = wait_for_record(record_file());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->args, "/S /UPDATE");
  const auto entries = temp_entries();
  ASSERT_EQ(entries.size(), 2u);  // one folder, one file
  const fs::path file = entries[0].extension() == ".run" ? entries[0] : entries[1];
  EXPECT_EQ(lines, "[updates] installing 0.2.0 on exit (" + file.string() + ")\n");
  EXPECT_EQ(core->exit_code(), 0);
  EXPECT_EQ(pending_update_version(), "0.2.2");
  EXPECT_FALSE(core->fire("main", shell::WindowEventKind::Focused));
}

// With a broken slot, closing says so and ends with code 0; the Update command answers the error.
void close_and_ask_with_a_broken_slot() {
  try {
    hold_pending_slot([] { throw std::runtime_error("a holder fails"); });
  } catch (const std::runtime_error&) {
  }
  auto core = std::make_shared<FakeApp>();
  (void)add_closing_main_window(core);
  const shell::AppHandle app(core);
  auto failed = update_install_and_restart(app, selvanite::fail("no client here"));
  std::fprintf(stderr, "reply: %s\n", failed ? "null" : failed.error().text.c_str());
  core->fire("main", shell::WindowEventKind::CloseRequested);
  std::_Exit(core->exit_code().value_or(9));
}

TEST_F(InstallerLaunchTest, ClosingWithABrokenSlotSaysSoAndEndsWithZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(close_and_ask_with_a_broken_slot(), ::testing::ExitedWithCode(0),
              "reply: pending slot poisoned: poisoned lock: another task failed inside\n"
              ".*\\[updates\\] pending slot poisoned: poisoned lock: another task failed inside\n");
}

// The Update command against a release server on loopback.
class InstallRequestTest : public InstallerLaunchTest {
 protected:
  InstallRequestTest() {
    (void)updates_paths().set({folder.path() / "updates.log", "tavelrune-update"});
    (void)take_pending();
  }

  [[nodiscard]] UpdateClientSettings settings() const {
    UpdateClientSettings s;
    s.endpoints = {service.base_url() + "/releases/{{target}}/{{arch}}/latest.json"};
    s.pubkey = key.public_key_base64();
    s.current = *parse_version("0.1.3");
    return s;
  }

  void offer(const std::string& version, const std::string& bytes) {
    const nlohmann::json manifest = {{"version", version},
                                     {"url", service.base_url() + "/dl/" + version + ".run"},
                                     {"signature", selvanite::testing::base64(key.sign(bytes))}};
    selvanite::testing::ScriptedAnswer answer;
    answer.body = manifest.dump();
    service.route("/releases/linux/" + this_platform().arch + "/latest.json", {answer});
    selvanite::testing::ScriptedAnswer file;
    file.body = bytes;
    file.content_type = "application/octet-stream";
    service.route("/dl/" + version + ".run", {file});
  }

  std::vector<std::string> phases(const FakeApp& app) const {
    std::vector<std::string> out;
    for (const auto& e : app.emitted()) out.push_back(e.event.substr(9) + ":" + e.payload.get<std::string>());
    return out;
  }

  selvanite::testing::FakeWebService service;
  selvanite::testing::SigningKey key{folder.path(), "release"};
};

TEST_F(InstallRequestTest, PhasesErrorsAndTheRestart) {
  const std::string checking = "phase:Checking for a newer version\u2026";
  const std::string starting = "phase:Starting the installer\u2026";
  const std::string v2 = selvanite::testing::recording_installer("0.2.0");
  const std::string v3 = selvanite::testing::recording_installer("0.3.0");
  struct Case {
    std::string name;
    std::optional<std::string> pending;  // a version pending before, its bytes those of v2
    std::optional<std::string> offered;  // none: the endpoint answers 204
    bool client_builds;
    std::vector<std::string> phases;
    std::string reply;      // "" for null
    std::string installed;  // the version whose installer started, "" for none
  };
  const std::vector<Case> cases{
      {"nothing pending, nothing newer", {}, {}, true, {checking, starting}, "no update is ready", ""},
      {"the pending one is offered again", "0.2.0", "0.2.0", true, {checking, starting}, "", "0.2.0"},
      {"a newer one is downloaded first",
       {},
       "0.2.0",
       true,
       {checking, "phase:Downloading 0.2.0\u2026", "ready:0.2.0", starting},
       "",
       "0.2.0"},
      {"a newer one replaces the pending one",
       "0.2.0",
       "0.3.0",
       true,
       {checking, "phase:Downloading 0.3.0\u2026", "ready:0.3.0", starting},
       "",
       "0.3.0"},
      {"no client: the pending one all the same", "0.2.0", {}, false, {starting}, "", "0.2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)take_pending();
    fs::remove(record_file());
    service.clear();
    if (c.pending) {
      ASSERT_TRUE(store_pending({*c.pending, "", bytes_of(v2)}));
    }
    if (c.offered) {
      offer(*c.offered, *c.offered == "0.2.0" ? v2 : v3);
    } else {
      selvanite::testing::ScriptedAnswer none;
      none.status = 204;
      service.route("/releases/linux/" + this_platform().arch + "/latest.json", {none});
    }
    auto core = std::make_shared<FakeApp>();
    const shell::AppHandle app(core);
    const Result<UpdateClientSettings> s = c.client_builds ? Result<UpdateClientSettings>(settings())
                                                           : selvanite::fail("the update plugin is not registered");

    ::testing::internal::CaptureStderr();
    const auto reply = update_install_and_restart(app, s);
    const std::string lines = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(reply ? "" : reply.error().text, c.reply);
    EXPECT_EQ(phases(*core), c.phases);
    if (c.installed.empty()) {
      EXPECT_FALSE(core->exit_code());
      EXPECT_FALSE(fs::exists(record_file()));
    } else {
      EXPECT_EQ(core->exit_code(), 0);
      EXPECT_TRUE(lines.ends_with("[updates] installing " + c.installed + " with restart\n")) << lines;
      const auto record = wait_for_record(record_file());
      ASSERT_TRUE(record);
      EXPECT_EQ(record->args, "/P /UPDATE /R");
      EXPECT_FALSE(pending_update_version());
    }
  }
}

TEST_F(InstallRequestTest, AnInstallerThatCannotStartStaysPendingForARetry) {
  ASSERT_TRUE(store_pending({"0.2.0", "notes", bytes_of(recording_installer)}));
  selvanite::testing::write_bytes(folder.path() / "a-file", "x");
  selv_test::set_env("TMPDIR", (folder.path() / "a-file").c_str());
  auto core = std::make_shared<FakeApp>();
  ::testing::internal::CaptureStderr();
  const auto reply = update_install_and_restart(shell::AppHandle(core), selvanite::fail("no client"));
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().text, "could not start the installer: cannot create a private folder in " +
                                    (folder.path() / "a-file").string() + ": Not a directory (os error 20)");
  EXPECT_FALSE(core->exit_code());
  const auto summary = pending_summary();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->version, "0.2.0");
  EXPECT_EQ(summary->notes, "notes");
  EXPECT_EQ(summary->bytes, recording_installer.size());
}

TEST_F(InstallRequestTest, OfTwoTakersExactlyOneInstalls) {
  ASSERT_TRUE(store_pending({"0.2.0", "", bytes_of(recording_installer)}));
  auto core = std::make_shared<FakeApp>();
  const shell::AppHandle app(core);
  ::testing::internal::CaptureStderr();
  Result<void> first;
  Result<void> second;
  std::thread a([&] { first = update_install_and_restart(app, selvanite::fail("no client")); });
  std::thread b([&] { second = update_install_and_restart(app, selvanite::fail("no client")); });
  a.join();
  b.join();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_NE(first.has_value(), second.has_value());
  const Result<void>& refused = first ? second : first;
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "no update is ready");
  ASSERT_TRUE(wait_for_record(record_file()));
}

// Two presses of the Update button at the same moment, nothing pending and a release offered:
// one installer starts, and the other call answers that nothing is ready. The release server
// answers the second look at the manifest late, after the first call has taken and started its
// installer, so that a second call on its own would find the slot empty and download again.
TEST_F(InstallRequestTest, TwoCallsAtOnceStartOneInstaller) {
  const std::string bytes = selvanite::testing::recording_installer("0.2.0");
  offer("0.2.0", bytes);
  const nlohmann::json manifest = {{"version", "0.2.0"},
                                   {"url", service.base_url() + "/dl/0.2.0.run"},
                                   {"signature", selvanite::testing::base64(key.sign(bytes))}};
  selvanite::testing::ScriptedAnswer at_once;
  at_once.body = manifest.dump();
  selvanite::testing::ScriptedAnswer late = at_once;
  late.delay_ms = 1500;
  service.route("/releases/linux/" + this_platform().arch + "/latest.json", {at_once, late});

  auto core = std::make_shared<FakeApp>();
  const shell::AppHandle app(core);
  ::testing::internal::CaptureStderr();
  Result<void> first;
  Result<void> second;
  std::thread a([&] { first = update_install_and_restart(app, settings()); });
  std::thread b([&] { second = update_install_and_restart(app, settings()); });
  a.join();
  b.join();
  const std::string lines = ::testing::internal::GetCapturedStderr();

  std::size_t started = 0;
  for (std::size_t at = lines.find("with restart\n"); at != std::string::npos;
       at = lines.find("with restart\n", at + 1)) {
    ++started;
  }
  EXPECT_EQ(started, 1u) << lines;
  EXPECT_NE(first.has_value(), second.has_value());
  const Result<void>& refused = first ? second : first;
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "no update is ready");
  EXPECT_EQ(core->exit_code(), 0);
  ASSERT_TRUE(wait_for_record(record_file()));
  EXPECT_FALSE(pending_update_version());
}

// Update pressed while an older release is pending, and the main window closed as the newer
// download completes, just before it or just after: one installer starts, never a second, and
// whatever the call downloads after the close is not started.
TEST_F(InstallRequestTest, ClosingWhileTheUpdateCallDownloadsStartsOneInstaller) {
  const std::string older = selvanite::testing::recording_installer("0.2.0");
  const std::string newer = selvanite::testing::recording_installer("0.3.0");
  constexpr int tries = 6;
  int two_started = 0;
  for (int attempt = 0; attempt < tries; ++attempt) {
    SCOPED_TRACE(attempt);
    (void)take_pending();
    service.clear();
    fs::remove_all(temp());
    fs::create_directories(temp());
    fs::remove(record_file());
    ASSERT_TRUE(store_pending({"0.2.0", "", bytes_of(older)}));
    offer("0.3.0", newer);
    service.hold("/dl/");
    auto core = std::make_shared<FakeApp>();
    ASSERT_TRUE(add_closing_main_window(core));
    const shell::AppHandle app(core);

    ::testing::internal::CaptureStderr();
    Result<void> reply;
    std::thread update([&] { reply = update_install_and_restart(app, settings()); });
    const bool held = service.wait_held(1) == 1;
    if (attempt % 2 == 0) {
      EXPECT_TRUE(core->fire("main", shell::WindowEventKind::CloseRequested));
      service.release();
    } else {
      service.release();
      EXPECT_TRUE(core->fire("main", shell::WindowEventKind::CloseRequested));
    }
    update.join();
    const std::string lines = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(held);

    std::size_t started = 0;  // each launch writes its installer into a folder of its own
    for (const auto& entry : fs::directory_iterator(temp())) started += entry.is_directory() ? 1 : 0;
    EXPECT_EQ(started, 1u) << lines;
    if (started > 1) ++two_started;
    EXPECT_EQ(core->exit_code(), 0);
    if (!reply) {
      EXPECT_EQ(reply.error().text, "no update is ready");
    }
    const auto record = wait_for_record(record_file());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, reply ? "/P /UPDATE /R" : "/S /UPDATE") << lines;
  }
  EXPECT_EQ(two_started, 0) << "tries that started two installers, of " << tries;
}

}  // namespace
