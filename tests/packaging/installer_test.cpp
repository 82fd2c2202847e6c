// The installer as the program starts it: `/bin/sh FILE ARGS` from a private folder, installing
// into a private home over an older version; with "/R" it starts the new program only once the
// ending instance has let go of its single-instance lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/process.h"
#include "support/temp_home.h"
#include "support/x_session.h"
#include "support/x_windows.h"

namespace {

using namespace std::chrono_literals;
using selv_test::Environment;
using selv_test::Process;
using selv_test::TempHome;
using selv_test::XEnvironment;
namespace fs = std::filesystem;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);
const std::string version = SELV_VERSION;

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The command lines of the processes running now (one that ends meanwhile is passed over).
std::vector<std::string> command_lines() {
  std::vector<std::string> lines;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const int fd = ::open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string line;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
      line.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() {
    // An older version installed the same way, with the entries the program wrote.
    fs::create_directories(old_tree / "bin");
    write_text(old_tree / "bin" / "selvanite", "#!/bin/sh\nexit 0\n");
    fs::create_directories(command.parent_path());
    fs::create_symlink(old_tree / "bin" / "selvanite", command);
    write_text(autostart, "[Desktop Entry]\nExec=\"" + (old_tree / "bin" / "selvanite").string() + "\" --minimized\n");
    write_text(handler, "[Desktop Entry]\nExec=\"" + (old_tree / "bin" / "selvanite").string() + "\" %u\n");
    fs::create_directories(home.root() / "tmp");
  }

  [[nodiscard]] Environment environment() const {
    Environment env = home.environment(XEnvironment::session().display());
    env["TMPDIR"] = (home.root() / "tmp").string();
    return env;
  }

  // A copy of the installer in a private folder of its own, as the program writes it.
  [[nodiscard]] fs::path private_copy(const std::string& folder) const {
    const fs::path dir = home.root() / "tmp" / folder;
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    const fs::path file = dir / ("tavelrune-update-" + version + ".run");
    fs::copy_file(SELV_INSTALLER, file);
    return file;
  }

  TempHome home;
  fs::path user = home.root() / "home";
  fs::path lib = user / ".local" / "lib" / "tavelrune";
  fs::path old_tree = lib / "0.0.9";
  fs::path tree = lib / version;
  fs::path command = user / ".local" / "bin" / "tavelrune";
  fs::path autostart = home.root() / "config" / "autostart" / "Tavelrune.desktop";
  fs::path handler = home.root() / "data" / "applications" / "app.tavelrune.tracker-handler.desktop";
  fs::path menu = home.root() / "data" / "applications" / "app.tavelrune.tracker.desktop";
};

TEST_F(InstallerTest, InstallsOverAnOlderVersionAndRemovesItself) {
  const fs::path run = private_copy("tavelrune-update-a1b2c3");
  Process installer({"/bin/sh", run.string(), "/S", "/UPDATE"}, environment(), home.root() / "installer.log");
  ASSERT_EQ(installer.wait(60s), 0) << installer.log_text();

  // The new tree, the command switched to it, the older tree gone.
  EXPECT_TRUE(fs::is_regular_file(tree / "bin" / "selvanite"));
  EXPECT_EQ(::access((tree / "bin" / "selvanite").c_str(), X_OK), 0);
  EXPECT_EQ(fs::read_symlink(command), tree / "bin" / "selvanite");
  EXPECT_EQ(read_text(tree / "launch-link"), command.string() + "\n");
  EXPECT_FALSE(fs::exists(old_tree));
  std::vector<fs::path> versions;
  for (const auto& entry : fs::directory_iterator(lib)) versions.push_back(entry.path());
  EXPECT_EQ(versions, std::vector<fs::path>{tree});

  // Every entry names the command, never a version's tree.
  const std::string exec = "Exec=\"" + command.string() + "\"";
  EXPECT_NE(read_text(menu).find("\n" + exec + " %u\n"), std::string::npos) << read_text(menu);
  EXPECT_NE(read_text(menu).find("\nMimeType=x-scheme-handler/tavelrune;\n"), std::string::npos);
  EXPECT_NE(read_text(handler).find("\n" + exec + " %u\n"), std::string::npos) << read_text(handler);
  EXPECT_NE(read_text(autostart).find("\n" + exec + " --minimized\n"), std::string::npos) << read_text(autostart);
  for (const fs::path& entry : {menu, handler, autostart}) {
    EXPECT_EQ(read_text(entry).find("/lib/tavelrune/"), std::string::npos) << entry;
  }
  EXPECT_TRUE(
      fs::is_regular_file(home.root() / "data" / "icons" / "hicolor" / "48x48" / "apps" / "app.tavelrune.tracker.png"));

  // Its own file and folder are gone, and nothing of its unpacking is left.
  EXPECT_TRUE(fs::is_empty(home.root() / "tmp")) << fs::begin(fs::directory_iterator(home.root() / "tmp"))->path();
}

TEST_F(InstallerTest, TheRestartWaitsForTheSingleInstanceLock) {
  // The ending instance still holds its claim.
  const fs::path lock_file = home.root() / "runtime" / "app.tavelrune.tracker.lock";
  const int lock = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  const fs::path run = private_copy("tavelrune-update-d4e5f6");
  Process installer({"/bin/sh", run.string(), "/P", "/UPDATE", "/R"}, environment(), home.root() / "installer.log");
  // Installed, it waits on the lock; nothing of the new program runs yet.
  bool waiting = false;
  for (int i = 0; i < 600 && !waiting; ++i) {
    for (const std::string& line : command_lines()) {
      if (line.starts_with("flock ") && line.find(lock_file.string()) != std::string::npos) waiting = true;
    }
    if (!waiting) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(waiting) << installer.log_text();
  EXPECT_EQ(fs::read_symlink(command), tree / "bin" / "selvanite");
  for (const std::string& line : command_lines()) EXPECT_EQ(line.find(command.string()), std::string::npos) << line;
  EXPECT_FALSE(selv_test::wait_for_window(XEnvironment::session().display(), "Tavelrune", 0ms));

  // The old instance ends: the new program starts from the command.
  ::close(lock);
  EXPECT_EQ(installer.wait(60s), 0) << installer.log_text();
  const auto window = selv_test::wait_for_window(XEnvironment::session().display(), "Tavelrune", 60s);
  ASSERT_TRUE(window);
  std::error_code error;
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(window->pid) + "/exe", error), tree / "bin" / "selvanite");
  // Started from the command, it writes its own start-up entry naming the command too (without
  // the installer's quotes, which this path does not need).
  const std::string own_line = "\nExec=" + command.string() + " --minimized\n";
  bool rewritten = false;
  for (int i = 0; i < 600 && !rewritten; ++i) {
    rewritten = read_text(autostart).find(own_line) != std::string::npos;
    if (!rewritten) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(rewritten) << read_text(autostart);

  selv_test::request_close(XEnvironment::session().display(), window->id);
  for (int i = 0; i < 600 && ::kill(window->pid, 0) == 0; ++i) std::this_thread::sleep_for(50ms);
  if (::kill(window->pid, 0) == 0) ::kill(window->pid, SIGKILL);
}

}  // namespace
