#include "hud/refresh.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "desktop/memory.h"
#include "hud/hud_reply.h"
#include "hud/overlay_label.h"
#include "shell/testing/fake_app.h"
#include "support/environment.h"
#include "sync/shared.h"
#include "sync/temp_dir.h"
#include "tools/fake_web_service.h"

namespace selvanite::hud {
namespace {

namespace fixtures = selvanite::testing;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t now_s = 1'700'000'000;
// The answer's bound in these tests (the program's is max_reply_bytes): small, so that going past
// it costs the loopback service little.
constexpr std::size_t reply_bound = 1 << 20;

// A line of this process's status in kB ("VmHWM", "VmRSS").
std::size_t status_kb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1));
  }
  return 0;
}

// The peak of the memory held so far forgotten: VmHWM counts from now on.
void forget_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

fixtures::ScriptedAnswer answer(int status, std::string body) {
  fixtures::ScriptedAnswer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

class Refresh : public ::testing::Test {
 protected:
  Refresh() {
    selv_test::set_env("SELVANITE_API", service.base_url().c_str());
    folder = dir.path() / "hh";
    std::filesystem::create_directories(folder);
    sync::Shared shared;
    shared.custom = {folder.string()};
    shared.token = "tok";
    app.manage(std::move(shared));
    HudState hud;
    hud.on = true;
    app.manage(std::move(hud));
  }

  // A hand-history file written `age` seconds before now.
  std::string write(const std::string& name, const std::string& text, std::int64_t age = 10) {
    const auto path = folder / name;
    fixtures::write_file(path, text);
    const timespec times[2] = {{now_s - age, 0}, {now_s - age, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return "hh/" + name;
  }

  // The walk's own order of the files, as the loop sees it.
  std::vector<std::string> walk_order() {
    std::vector<rooms::HistoryFile> files;
    rooms::walk_history_files(folder, "hh", 0, files);
    std::vector<std::string> labels;
    for (const auto& f : files) labels.push_back(f.label);
    return labels;
  }

  // An answer with a seated table for every file of the folder, asked for or not.
  std::string answer_all() {
    Json tables = Json::array();
    for (const std::string& label : walk_order()) {
      tables.push_back(Json{{"path", label}, {"table_name", label}, {"seats", Json::array({1})}});
    }
    return Json{{"tables", tables}}.dump();
  }

  std::vector<std::string> sent_paths(const fixtures::RecordedRequest& request) {
    std::vector<std::string> paths;
    const Json body = Json::parse(request.body);
    for (const Json& entry : body["tables"]) paths.push_back(entry["path"]);
    return paths;
  }

  // Runs a pass; its request, if it made one.
  std::optional<fixtures::RecordedRequest> pass() {
    service.clear();
    return run();
  }

  // Whether the answer of the request under way came within the deadline.
  bool answer_came(std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const auto fd = refresh.answer_fd();
    if (!fd) return false;
    pollfd ready{*fd, POLLIN, 0};
    return ::poll(&ready, 1, static_cast<int>(deadline.count())) == 1;
  }

  // A pass, and when it sent a request, the pass that stores its answer.
  void settle() {
    refresh.pass(app, desk);
    if (refresh.answer_fd()) {
      EXPECT_TRUE(answer_came());
      refresh.pass(app, desk);
      EXPECT_FALSE(refresh.answer_fd()) << "the pass that stores an answer sends no request";
    }
  }

  std::optional<fixtures::RecordedRequest> run() {
    settle();
    const auto requests = service.requests();
    if (requests.empty()) return std::nullopt;
    EXPECT_EQ(requests.size(), 1u);
    return requests.front();
  }

  // Runs a pass whose request is answered with every table.
  std::optional<fixtures::RecordedRequest> answered_pass() {
    service.clear();
    service.script({answer(200, answer_all())});
    return run();
  }

  std::set<std::string> cached() {
    std::set<std::string> labels;
    for (const auto& [label, table] : lock_hud(app)->tables) labels.insert(label);
    return labels;
  }

  selv_test::UnsetAtEnd env_at_end{"SELVANITE_API"};
  fixtures::EmptyWindowsRoots roots;
  fixtures::TempDir dir;
  std::filesystem::path folder;
  fixtures::FakeWebService service;
  std::shared_ptr<shell::testing::FakeApp> core = std::make_shared<shell::testing::FakeApp>();
  shell::AppHandle app{core};
  desktop::MemoryDesktop desk;
  std::set<std::string> unreadable;
  Clock::time_point steady = Clock::time_point{} + std::chrono::hours(1);
  HudRefresh refresh{[this](const std::string& path, std::size_t bytes) -> std::optional<std::string> {
                       EXPECT_EQ(bytes, 196'608u);
                       if (unreadable.contains(std::filesystem::path(path).filename().string())) return std::nullopt;
                       return fixtures::read_file(path);
                     },
                     RefreshClocks{[] { return std::chrono::system_clock::time_point(std::chrono::seconds(now_s)); },
                                   [this] { return steady; }},
                     net::Timeouts{std::chrono::milliseconds(5000), std::chrono::milliseconds(10000)}, reply_bound};
};

TEST_F(Refresh, TheRequestIsCompactWithItsMembersInOrderAndTheSessionToken) {
  const std::string label = write("a.txt", "Hand #1 \"quoted\"\n");
  ::testing::internal::CaptureStderr();
  const auto request = pass();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->path, "/api/stats/hud");
  EXPECT_EQ(request->header("authorization"), "Bearer tok");
  EXPECT_EQ(request->header("content-type"), "application/json");
  EXPECT_EQ(request->body, R"({"huds":[],"sizings":[],"tables":[{"path":"hh/a.txt","text":"Hand #1 \"quoted\"\n"}]})");

  lock_hud(app)->huds = Json::parse(R"([{"rows":[["vpip"]],"id":"d"}])");
  lock_hud(app)->refresh_now = true;
  EXPECT_EQ(
      pass()->body,
      R"({"huds":[{"id":"d","rows":[["vpip"]]}],"sizings":[],"tables":[{"path":"hh/a.txt","text":"Hand #1 \"quoted\"\n"}]})");
}

TEST_F(Refresh, TwelveFilesPerPassTheRestInTheNext) {
  for (int i = 0; i < 13; ++i) (void)write("f" + std::to_string(i) + ".txt", "hand " + std::to_string(i));
  const std::vector<std::string> order = walk_order();
  ASSERT_EQ(order.size(), 13u);
  const auto first = answered_pass();
  ASSERT_TRUE(first);
  EXPECT_EQ(sent_paths(*first), std::vector<std::string>(order.begin(), order.begin() + 12));
  const auto second = answered_pass();
  ASSERT_TRUE(second);
  EXPECT_EQ(sent_paths(*second), std::vector<std::string>{order[12]});
  EXPECT_FALSE(answered_pass()) << "all cached and fresh: nothing to ask";
  EXPECT_EQ(cached().size(), 13u);

  // Forced after new definitions: twelve again, though all are fresh; the force does not carry over.
  lock_hud(app)->refresh_now = true;
  const auto forced = answered_pass();
  ASSERT_TRUE(forced);
  EXPECT_EQ(sent_paths(*forced).size(), 12u);
  EXPECT_FALSE(lock_hud(app)->refresh_now);
  EXPECT_FALSE(answered_pass());
}

TEST_F(Refresh, CachedTablesAreAskedAgainAfterSixtySecondsOrWhenTheirFileChanged) {
  const std::string label = write("a.txt", "hand 1");
  ASSERT_TRUE(answered_pass());
  steady += std::chrono::milliseconds(59'900);
  EXPECT_FALSE(answered_pass()) << "59.9 s count as 59";
  steady += std::chrono::milliseconds(100);
  EXPECT_TRUE(answered_pass());
  (void)write("a.txt", "hand 2", 5);  // same size, another time
  EXPECT_TRUE(answered_pass());
  EXPECT_FALSE(answered_pass());
}

TEST_F(Refresh, RecentMeansTwentyMinutesAndOldFilesLeaveTheCache) {
  const std::string at_limit = write("limit.txt", "x", 1200);
  const std::string future = write("future.txt", "x", -600);
  const std::string old = write("old.txt", "x", 1100);
  const auto first = answered_pass();
  ASSERT_TRUE(first);
  EXPECT_EQ(cached(), (std::set<std::string>{at_limit, future, old}));
  (void)write("old.txt", "x", 1201);
  (void)answered_pass();
  EXPECT_EQ(cached(), (std::set<std::string>{at_limit, future})) << "1201 s is old";
  EXPECT_EQ(refresh.recent().size(), 2u);
}

TEST_F(Refresh, UnreadableFilesStayPickedButOutOfTheRequest) {
  const std::string label = write("a.txt", "x");
  unreadable.insert("a.txt");
  const auto request = pass();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->body, R"({"huds":[],"sizings":[],"tables":[]})");
  EXPECT_TRUE(pass()) << "never answered: picked again";
}

TEST_F(Refresh, AFailedRequestIsLoggedAndChangesNothing) {
  const std::string label = write("a.txt", "x");
  ASSERT_TRUE(answered_pass());
  const CachedTable before = lock_hud(app)->tables.at(label);
  lock_hud(app)->refresh_now = true;
  service.clear();
  service.script({answer(401, R"({"error":"no"})")});
  ::testing::internal::CaptureStderr();
  settle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[selvanite] HUD: tables not read | Error: " + service.base_url() + "/api/stats/hud: status code 401\n");
  EXPECT_EQ(lock_hud(app)->tables.at(label).table, before.table);
  EXPECT_FALSE(pass()) << "picked only by force: not picked again";

  lock_hud(app)->refresh_now = true;
  service.script({answer(200, "not json")});
  ::testing::internal::CaptureStderr();
  settle();
  const std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(line.starts_with("[selvanite] HUD: tables not read | Error: parse error at line 1")) << line;

  lock_hud(app)->refresh_now = true;
  service.script({answer(200, R"({"tables":{"path":"hh/a.txt"}})"), answer(200, "[]")});
  ::testing::internal::CaptureStderr();
  settle();
  lock_hud(app)->refresh_now = true;
  settle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "well-formed but no tables: no failure";
  EXPECT_EQ(lock_hud(app)->tables.at(label).table, before.table);
}

TEST_F(Refresh, TheFirstAnswerForAFileIsKeptAndUnansweredFilesKeepTheirEntry) {
  const std::string a = write("a.txt", "x");
  const std::string b = write("b.txt", "y");
  service.script(
      {answer(200, R"({"tables":[7,{"path":1},{"path":"hh/a.txt","n":1},{"path":"hh/a.txt","n":2},{"path":"zz"}]})")});
  settle();
  EXPECT_EQ(cached(), std::set<std::string>{a});
  EXPECT_EQ(lock_hud(app)->tables.at(a).table, Json::parse(R"({"path":"hh/a.txt","n":1})"));
  EXPECT_EQ(lock_hud(app)->tables.at(a).parsed_at, steady);
  const auto again = pass();
  ASSERT_TRUE(again);
  EXPECT_EQ(sent_paths(*again), std::vector<std::string>{b}) << "the unanswered file is asked again";
}

TEST_F(Refresh, SignedOutOrSwitchedOffEveryPassForgetsAndCloses) {
  const std::string label = write("a.txt", "x");
  desktop::MemoryWindow window;
  window.title = "hh a txt - NL";
  window.process = 10;
  (void)desk.open(window);
  ASSERT_TRUE(answered_pass());
  EXPECT_TRUE(lock_hud(app)->overlays.contains(overlay_label(label))) << "matched by its name: an overlay opens";

  sync::lock_shared(app)->token.reset();
  EXPECT_FALSE(pass());
  EXPECT_TRUE(lock_hud(app)->tables.empty());
  EXPECT_TRUE(lock_hud(app)->overlays.empty());
  EXPECT_EQ(core->ended_windows(), std::vector<std::string>{overlay_label(label)});
  EXPECT_EQ(refresh.recent().size(), 1u) << "the wait still watches the last recent files";

  sync::lock_shared(app)->token = "";
  lock_hud(app)->on = false;
  EXPECT_FALSE(pass());
  lock_hud(app)->on = true;
  const auto back = answered_pass();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->header("authorization"), "Bearer ") << "an empty token still counts as signed in";
}

// Answers that cannot be used: one line each, and the cached table stays. A long answer is cut
// off while it arrives, announced or not.
TEST_F(Refresh, AnswersRefusedWithOneLineEach) {
  const std::string label = write("a.txt", "x");
  ASSERT_TRUE(answered_pass());
  const CachedTable before = lock_hud(app)->tables.at(label);
  const std::string head = R"({"tables":[{"path":"hh/a.txt","pad":")";
  const std::string tail = R"("}]})";
  // 100 MB of valid JSON, cut off at the bound.
  constexpr std::size_t long_answer = 100'000'000;
  const auto too_long = [&](bool announced) {
    fixtures::ScriptedAnswer a;
    a.fill = long_answer - head.size() - tail.size();
    a.fill_head = head;
    a.fill_tail = tail;
    a.no_length = !announced;
    return a;
  };
  fixtures::ScriptedAnswer moved = answer(302, "");
  moved.headers = {{"Location", "/elsewhere"}};
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string prefix = "[selvanite] HUD: tables not read | Error: ";
  struct Case {
    const char* what;
    fixtures::ScriptedAnswer answer;
    std::string line;
  };
  const Case cases[] = {
      {"nested 100,000 deep in the table", answer(200, R"({"tables":[{"path":"hh/a.txt","x":)" + deep + "}]}"),
       prefix + "the reply is refused: nested deeper than 512 levels\n"},
      {"longer than the bound, streamed", too_long(false),
       prefix + "the reply is refused: longer than 1048576 bytes\n"},
      {"longer than the bound, announced", too_long(true),
       prefix + "the reply is refused: longer than 1048576 bytes\n"},
      {"a redirect", moved, prefix + service.base_url() + "/api/stats/hud: status code 302\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lock_hud(app)->refresh_now = true;
    service.clear();
    service.script({c.answer});
    forget_peak();
    const std::size_t before_kb = status_kb("VmRSS");
    ::testing::internal::CaptureStderr();
    settle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(lock_hud(app)->tables.at(label).table, before.table);
    // About the bound is held at most, however long the answer.
    EXPECT_LT(status_kb("VmHWM"), before_kb + long_answer / 1024 / 10);
  }
}

// A request that the service holds up holds no pass up: tables known meet their windows
// meanwhile, and the answer is stored by the first pass after it came.
TEST_F(Refresh, AStalledRequestHoldsNoPassUp) {
  const std::string a = write("a.txt", "hand 1");
  const std::string b = write("b.txt", "hand 1");
  ASSERT_TRUE(answered_pass());
  ASSERT_EQ(cached().size(), 2u);

  service.clear();
  service.hold("/api/stats/hud");
  service.script({answer(200, R"({"tables":[{"path":"hh/a.txt","n":2}]})")});
  (void)write("a.txt", "hand 1, hand 2");
  ::testing::internal::CaptureStderr();
  refresh.pass(app, desk);
  ASSERT_TRUE(refresh.answer_fd()) << "the request is under way";
  ASSERT_EQ(service.wait_held(1), 1u);

  desktop::MemoryWindow window;
  window.title = "hh b txt - NL";
  window.process = 10;
  (void)desk.open(window);
  refresh.pass(app, desk);
  EXPECT_TRUE(lock_hud(app)->overlays.contains(overlay_label(b))) << "its table was known: its overlay opens";
  refresh.pass(app, desk);
  EXPECT_EQ(service.requests().size(), 1u) << "one request at a time";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing failed meanwhile";

  service.release();
  ASSERT_TRUE(answer_came());
  refresh.pass(app, desk);
  EXPECT_FALSE(refresh.answer_fd());
  EXPECT_EQ(lock_hud(app)->tables.at(a).table, Json::parse(R"({"path":"hh/a.txt","n":2})"));
}

// What the request brings back after a sign-out belongs to the session that asked: dropped.
TEST_F(Refresh, AnAnswerAfterTheHudWentOffIsDropped) {
  const std::string a = write("a.txt", "hand 1");
  service.hold("/api/stats/hud");
  // A held request takes its answer only once released, which may be after the next request took
  // one: both answers are alike, so the order does not matter.
  service.script({answer(200, answer_all()), answer(200, answer_all())});
  refresh.pass(app, desk);
  ASSERT_EQ(service.wait_held(1), 1u);
  lock_hud(app)->on = false;
  refresh.pass(app, desk);
  EXPECT_FALSE(refresh.answer_fd());
  service.release();
  lock_hud(app)->on = true;
  settle();
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u) << "switched on again: the file is asked anew";
  EXPECT_EQ(sent_paths(requests.back()), std::vector<std::string>{a});
  EXPECT_EQ(cached(), std::set<std::string>{a});
}

// Switching the HUD off, or signing out, ends the request under way: the service never has more
// than one HUD request open, however often the HUD goes off and on again.
TEST_F(Refresh, SwitchingOffOrSigningOutEndsTheRequestUnderWay) {
  // The program's time-outs: a request left alone stays open for minutes.
  HudRefresh patient([](const std::string& path, std::size_t) { return fixtures::read_file(path); },
                     RefreshClocks{[] { return std::chrono::system_clock::time_point(std::chrono::seconds(now_s)); },
                                   [this] { return steady; }});
  (void)write("a.txt", "hand 1");
  service.hold("/api/stats/hud");
  const std::function<void(bool)> switches[] = {
      [this](bool on) { lock_hud(app)->on = on; },
      [this](bool on) {
        auto shared = sync::lock_shared(app);
        if (on) {
          shared->token = "tok";
        } else {
          shared->token.reset();
        }
      },
  };
  std::size_t asked = 0;
  for (const auto& set_on : switches) {
    patient.pass(app, desk);
    ASSERT_EQ(service.wait_held(++asked), asked);
    EXPECT_EQ(service.wait_open_held(1), 1u);
    set_on(false);
    patient.pass(app, desk);
    EXPECT_FALSE(patient.answer_fd());
    EXPECT_EQ(service.wait_open_held(0), 0u) << "the request under way was ended";
    set_on(true);
  }
  patient.pass(app, desk);
  ASSERT_EQ(service.wait_held(++asked), asked);
  EXPECT_EQ(service.wait_open_held(1), 1u);
  service.release();
}

}  // namespace
}  // namespace selvanite::hud
