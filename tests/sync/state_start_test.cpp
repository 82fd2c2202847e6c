// "state.json" as the program meets it at start and leaves it when killed: odd things at its path,
// another user's file, litter of earlier runs, and kills in the middle of saves. The program's
// side runs in a child process (state_probe), as the player's own user or as another one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <random>
#include <set>

#include "support/process.h"
#include "sync/state_file.h"
#include "temp_dir.h"

using namespace selvanite::sync;
using selvanite::testing::read_file;
using selvanite::testing::TempDir;
using selvanite::testing::write_file;
namespace fs = std::filesystem;

namespace {

constexpr uid_t nobody = 65534;
const std::string saved_new = R"({"custom":["new"],"sent":{}})";
const std::string garbage = "\xEF\xBB\xBF{\"custom\":[\"precious\"],\"sent\":{}}";

struct ProbeRun {
  std::string out;  // standard output and error
  int code = -1;
};

ProbeRun run_probe(const std::vector<std::string>& args, bool as_other_user, const fs::path& log) {
  std::vector<std::string> argv;
  if (as_other_user) {
    argv = {"setpriv", "--reuid=" + std::to_string(nobody), "--regid=" + std::to_string(nobody), "--clear-groups",
            "--"};
  }
  argv.push_back(STATE_PROBE);
  argv.insert(argv.end(), args.begin(), args.end());
  selv_test::Process probe(argv, selv_test::current_environment(), log);
  const auto code = probe.wait(std::chrono::seconds(60));  // a hang fails here, not in CI's timeout
  return {probe.log_text(), code.value_or(-1)};
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

struct StartCase {
  const char* name;
  std::function<void(const fs::path& dir)> arrange;  // dir holds "state.json"
  bool as_other_user = false;
  std::string loaded_and_flag;  // the probe's line
  std::string log;              // a part of the log; empty: nothing logged
  std::string saved;            // "state.json" after the first save
  std::set<std::string> names;  // what the folder holds then
  std::function<void(const fs::path& dir)> check = [](const fs::path&) {};
};

}  // namespace

TEST(StateFileAtStart, OddFilesAreKeptAsideAndNeverHoldTheStart) {
  const StartCase cases[] = {
      {"no file", [](const fs::path&) {}, false, "custom=0 unreadable=0", "", saved_new, {"state.json"}},
      {"a valid file",
       [](const fs::path& dir) { write_file(dir / "state.json", R"({"custom":["/hh"],"sent":{"a":[1,2]}})"); },
       false,
       "custom=1 unreadable=0",
       "",
       R"({"custom":["/hh","new"],"sent":{"a":[1,2]}})",
       {"state.json"}},
      {"a malformed file",
       [](const fs::path& dir) { write_file(dir / "state.json", garbage); },
       false,
       "custom=0 unreadable=1",
       "was kept as",
       saved_new,
       {"state.json", "state.json.bad"},
       [](const fs::path& dir) { EXPECT_EQ(read_file(dir / "state.json.bad"), garbage); }},
      {"another user's file",
       [](const fs::path& dir) {
         write_file(dir / "state.json", R"({"custom":["theirs"],"sent":{}})");
         ::chmod((dir / "state.json").c_str(), 0600);  // root's: the probe runs as nobody
         ASSERT_EQ(::chown(dir.c_str(), nobody, nobody), 0);
       },
       true,
       "custom=0 unreadable=1",
       "state file unreadable: ",
       saved_new,
       {"state.json", "state.json.bad"},
       [](const fs::path& dir) { EXPECT_EQ(read_file(dir / "state.json.bad"), R"({"custom":["theirs"],"sent":{}})"); }},
      {"a pipe",
       [](const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "state.json").c_str(), 0600), 0); },
       false,
       "custom=0 unreadable=1",
       "it is a pipe",
       saved_new,
       {"state.json", "state.json.bad"},
       [](const fs::path& dir) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "state.json.bad"))); }},
      {"a link to an endless device",
       [](const fs::path& dir) { fs::create_symlink("/dev/zero", dir / "state.json"); },
       false,
       "custom=0 unreadable=1",
       "it is a device",
       saved_new,
       {"state.json", "state.json.bad"},
       [](const fs::path& dir) { EXPECT_EQ(fs::read_symlink(dir / "state.json.bad"), "/dev/zero"); }},
      {"a folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "state.json");
         write_file(dir / "state.json" / "inside", "kept");
       },
       false,
       "custom=0 unreadable=1",
       "it is a folder",
       saved_new,
       {"state.json", "state.json.bad"},
       [](const fs::path& dir) { EXPECT_EQ(read_file(dir / "state.json.bad" / "inside"), "kept"); }},
      {"a file over the size cap",
       [](const fs::path& dir) {
         const int fd = ::open((dir / "state.json").c_str(), O_WRONLY | O_CREAT, 0600);
         ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(max_state_file_size) + 1), 0);  // sparse
         ::close(fd);
       },
       false,
       "custom=0 unreadable=1",
       "larger than 536870912 bytes",
       saved_new,
       {"state.json", "state.json.bad"},
       [](const fs::path& dir) { EXPECT_EQ(fs::file_size(dir / "state.json.bad"), max_state_file_size + 1); }},
      {"a link where the kept copy would go",
       [](const fs::path& dir) {
         write_file(dir / "state.json", garbage);
         write_file(dir / "victim", "victim's bytes");
         fs::create_symlink(dir / "victim", dir / "state.json.bad");
       },
       false,
       "custom=0 unreadable=1",
       "was kept as",
       saved_new,
       {"state.json", "state.json.bad", "state.json.bad.1", "victim"},
       [](const fs::path& dir) {
         EXPECT_EQ(read_file(dir / "victim"), "victim's bytes");
         EXPECT_EQ(read_file(dir / "state.json.bad.1"), garbage);
       }},
      {"a folder where the kept copy would go",
       [](const fs::path& dir) {
         write_file(dir / "state.json", garbage);
         fs::create_directory(dir / "state.json.bad");
         write_file(dir / "state.json.bad.1", "an older copy");
       },
       false,
       "custom=0 unreadable=1",
       "was kept as",
       saved_new,
       {"state.json", "state.json.bad", "state.json.bad.1", "state.json.bad.2"},
       [](const fs::path& dir) {
         EXPECT_EQ(read_file(dir / "state.json.bad.1"), "an older copy");
         EXPECT_EQ(read_file(dir / "state.json.bad.2"), garbage);
       }},
      {"temporaries of killed saves",
       [](const fs::path& dir) {
         write_file(dir / "state.json", R"({"custom":[],"sent":{}})");
         write_file(dir / "state.json.Ab12Cd", R"({"custom":["half)");
         write_file(dir / "state.json.000000", "");
         write_file(dir / "state.json.theirs", "another user's");
         ASSERT_EQ(::chown((dir / "state.json.theirs").c_str(), nobody, nobody), 0);
         write_file(dir / "target", "not ours to remove");
         fs::create_symlink(dir / "target", dir / "state.json.Link00");
         write_file(dir / "state.json.bak", "kept");
         write_file(dir / "state.json.Ab12Cd7", "kept");
         fs::create_directory(dir / "state.json.Dir000");
       },
       false,
       "custom=0 unreadable=0",
       "removed 2 unfinished saves of ",
       saved_new,
       {"state.json", "state.json.theirs", "target", "state.json.Link00", "state.json.bak", "state.json.Ab12Cd7",
        "state.json.Dir000"},
       [](const fs::path& dir) { EXPECT_EQ(read_file(dir / "target"), "not ours to remove"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);  // another user reaches the case's folder
    const fs::path dir = root.path() / "data";
    fs::create_directory(dir);
    c.arrange(dir);
    const ProbeRun run = run_probe({"start", (dir / "state.json").string()}, c.as_other_user, root.path() / "log");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find(c.loaded_and_flag + "\n"), std::string::npos) << run.out;
    if (c.log.empty()) {
      EXPECT_EQ(run.out, c.loaded_and_flag + "\n");
    } else {
      EXPECT_NE(run.out.find(c.log), std::string::npos) << run.out;
    }
    EXPECT_EQ(read_file(dir / "state.json"), c.saved);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "state.json")));
    EXPECT_EQ(names_in(dir), c.names);
    c.check(dir);
  }
}

// Hundreds of kills while saves of a big and a small state take turns: the file is always a whole
// old or new state, and the next start leaves no temporary behind.
TEST(StateFileAtStart, KillsMidSaveLoseNothingAndLeaveNoLitter) {
  constexpr int kills = 200;
  constexpr std::size_t big_count = 12'000;  // about 1 MB
  TempDir dir;
  const fs::path path = dir.path() / "state.json";
  write_file(path, R"({"custom":["small"],"sent":{"x":[1,2]}})");
  std::mt19937 random(9);
  std::size_t litter_seen = 0;
  std::set<std::string> states_seen;
  for (int kill = 0; kill < kills; ++kill) {
    int beats[2];
    ASSERT_EQ(::pipe2(beats, O_CLOEXEC), 0);
    {
      selv_test::Process probe({STATE_PROBE, "churn", path.string(), std::to_string(big_count)},
                               selv_test::current_environment(), "", beats[1]);
      ::close(beats[1]);
      // Into the n-th save (a big one or a small one), then a random moment of it.
      const int wanted = 1 + static_cast<int>(random() % 3);
      char beat = 0;
      for (int n = 0; n < wanted; ++n) ASSERT_EQ(::read(beats[0], &beat, 1), 1);
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 30'000);
      while (std::chrono::steady_clock::now() < until) {
      }
      ::kill(probe.pid(), SIGKILL);
      ASSERT_TRUE(probe.wait(std::chrono::seconds(10)));
    }
    ::close(beats[0]);
    const auto saved = parse_saved(read_file(path));
    ASSERT_TRUE(saved) << "after kill " << kill;
    ASSERT_EQ(saved->custom.size(), 1u);
    const bool big = saved->custom[0] == "big";
    EXPECT_TRUE(big || saved->custom[0] == "small");
    EXPECT_EQ(saved->sent.size(), big ? big_count : 1u);
    states_seen.insert(saved->custom[0]);
    litter_seen += names_in(dir.path()).size() - 1;
  }
  EXPECT_EQ(states_seen, (std::set<std::string>{"big", "small"}));
  EXPECT_GT(litter_seen, 0u) << "no kill fell inside a write";
  std::cout << litter_seen << " temporaries left by " << kills << " kills\n";

  const ProbeRun run = run_probe({"start", path.string()}, false, dir.path() / "log");
  EXPECT_EQ(run.code, 0) << run.out;
  fs::remove(dir.path() / "log");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"state.json"});
}
