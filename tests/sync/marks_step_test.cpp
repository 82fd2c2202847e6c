// The delivery of queued hand marks, driven by a fake wall clock against a loopback web service;
// the notification goes to a notification service on a private session bus.
#include "sync/marks_step.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <nlohmann/json.hpp>

#include "shell/plugins.h"
#include "support/fake_notifications.h"
#include "sync/marks_file.h"
#include "sync_fixture.h"

using namespace selvanite::sync;
using selvanite::testing::answer_with;
using selvanite::testing::FakeNotificationService;
using selvanite::testing::ScriptedAnswer;
using selvanite::testing::SyncWorld;

namespace {

constexpr double mark_time = 1700000000.5;
constexpr std::int64_t before_mark = 1700000000;  // a file time not later than the mark

// A session bus of the test's own, started before anything else of the test: its watcher process
// is a fork of the test and would keep copies of the pipes made before it.
struct PrivateBus {
  PrivateBus() : bus(g_test_dbus_new(G_TEST_DBUS_NONE)) { g_test_dbus_up(bus); }
  ~PrivateBus() {
    g_test_dbus_down(bus);
    g_object_unref(bus);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  GTestDBus* bus;
};

class MarksStep : public ::testing::Test {
 protected:
  void SetUp() override {
    m_notifications.emplace(g_test_dbus_get_bus_address(m_bus.bus));
    m_plugin = shell::make_notification();
    ASSERT_TRUE(m_plugin->start(world.app));
    world.core->add_plugin(typeid(shell::Notification), m_plugin.get());
    queue_mark(*lock_shared(world.app), "NL 0.05/0.10 - Table \"7\"", mark_time);
  }
  void TearDown() override {
    m_plugin.reset();
    m_notifications.reset();
  }

  // A tick of the mark step at the mark's time plus age seconds.
  void tick_at(double age) { marks_step(world.app, mark_time + age); }

  [[nodiscard]] std::vector<Mark> marks() { return lock_shared(world.app)->marks; }
  [[nodiscard]] std::vector<std::string> notified() {
    std::vector<std::string> bodies;
    for (const auto& shown : m_notifications->shown()) bodies.push_back(shown.summary + ": " + shown.body);
    return bodies;
  }
  // The labels of the files that each request carried.
  [[nodiscard]] std::vector<std::vector<std::string>> posted() {
    std::vector<std::vector<std::string>> requests;
    for (const auto& request : world.service.requests()) {
      const auto body = nlohmann::json::parse(request.body);
      std::vector<std::string> labels;
      for (const auto& file : body.at("files")) labels.push_back(file.at("path"));
      requests.push_back(labels);
    }
    return requests;
  }

  PrivateBus m_bus;  // first: see PrivateBus
  SyncWorld world;

 private:
  std::optional<FakeNotificationService> m_notifications;
  std::unique_ptr<shell::Notification> m_plugin;
};

using Labels = std::vector<std::vector<std::string>>;

}  // namespace

// One table: the mark waits while the table's file is as it was at the mark, and goes at the
// first tick after the hand was written.
TEST_F(MarksStep, WaitsForTheHandThenDelivers) {
  const auto table = world.file("table.txt", "Hand #1", before_mark);
  world.file("old.txt", "Hand #0", before_mark - 1201);  // more than 20 minutes before the mark
  tick_at(2.9);
  ASSERT_EQ(marks().size(), 1u);
  EXPECT_EQ(marks()[0].next_try, mark_time + 3);
  tick_at(3);
  tick_at(8);
  EXPECT_TRUE(world.service.requests().empty());
  EXPECT_EQ(marks()[0].next_try, mark_time + 8 + mark_retry);

  SyncWorld::set_mtime(table, before_mark + 1);  // the hand is written
  world.service.script({answer_with(201, "{}")});
  tick_at(13);
  EXPECT_EQ(posted(), (Labels{{"HH/table.txt"}}));
  const auto body = nlohmann::json::parse(world.service.requests().front().body);
  EXPECT_EQ(body.at("window_title"), "NL 0.05/0.10 - Table \"7\"");
  EXPECT_EQ(body.at("marked_at"), mark_time);
  EXPECT_FALSE(body.contains("hand_id"));
  const auto shared = lock_shared(world.app);
  EXPECT_TRUE(shared->marks.empty());
  EXPECT_EQ(shared->delivered, std::vector<double>{mark_time});
}

// Two tables, the other's file last written 5 minutes before the mark: the mark waits 180 s,
// goes with both files (newest first), comes back every 5 s after "no hand", and is dropped with
// the notification from 600 s on.
TEST_F(MarksStep, NoHandUntilItIsDropped) {
  world.file("other.txt", "Hand #5", before_mark - 300);
  world.file("table.txt", "Hand #9", before_mark);
  world.service.script({answer_with(422, "{}"), answer_with(422, "{}"), answer_with(422, "{}")});
  tick_at(179);
  EXPECT_TRUE(world.service.requests().empty());
  EXPECT_EQ(marks()[0].next_try, mark_time + 184);
  tick_at(184);
  EXPECT_EQ(posted(), (Labels{{"HH/table.txt", "HH/other.txt"}}));
  EXPECT_EQ(marks()[0].next_try, mark_time + 189);
  tick_at(599);
  EXPECT_EQ(marks()[0].next_try, mark_time + 604);
  EXPECT_TRUE(notified().empty());
  tick_at(604);
  EXPECT_EQ(world.service.requests().size(), 3u);
  EXPECT_TRUE(marks().empty());
  EXPECT_TRUE(lock_shared(world.app)->delivered.empty());
  EXPECT_EQ(notified(), std::vector<std::string>{"Tavelrune: No hand found for the mark"});
}

// Every file written since the mark: a "no hand" comes back after 30 s; a failure keeps its text
// as the sync error, which stays after a later delivery.
TEST_F(MarksStep, RetriesAndErrors) {
  world.file("table.txt", "Hand #1", before_mark + 1);
  world.service.script({answer_with(422, "{}"), answer_with(503, "<html>"), answer_with(201, "{}")});
  tick_at(3);
  EXPECT_EQ(marks()[0].next_try, mark_time + 33);
  tick_at(33);
  EXPECT_EQ(lock_shared(world.app)->error, "Quintor unavailable (503)");
  EXPECT_EQ(marks()[0].next_try, mark_time + 63);
  tick_at(63);
  EXPECT_TRUE(marks().empty());
  EXPECT_EQ(lock_shared(world.app)->error, "Quintor unavailable (503)");
  EXPECT_EQ(world.service.requests().size(), 3u);
}

// No file of the last twenty minutes: tried every 5 s without a request, dropped at 600 s.
TEST_F(MarksStep, NoCandidateFile) {
  world.file("old.txt", "Hand #0", before_mark - 1300);
  for (double age = 3; age < 600; age += 5) tick_at(age);
  EXPECT_EQ(marks().size(), 1u);
  EXPECT_EQ(marks()[0].next_try, mark_time + 603);
  tick_at(603);
  EXPECT_TRUE(marks().empty());
  EXPECT_TRUE(world.service.requests().empty());
  EXPECT_EQ(notified().size(), 1u);
}

// Signed out, marks stay untried and undropped; after sign-in an old one gets one try and goes
// with the notification when it finds no hand.
TEST_F(MarksStep, SignedOut) {
  world.file("table.txt", "Hand #1", before_mark + 1);
  lock_shared(world.app)->token.reset();
  tick_at(10);
  tick_at(700);
  EXPECT_EQ(marks().size(), 1u);
  EXPECT_TRUE(world.service.requests().empty());
  lock_shared(world.app)->token = "tok";
  world.service.script({answer_with(422, "{}")});
  tick_at(705);
  EXPECT_EQ(world.service.requests().size(), 1u);
  EXPECT_TRUE(marks().empty());
  EXPECT_EQ(notified().size(), 1u);
}

// Every due mark of a tick goes in that tick, in queue order, one request each.
TEST_F(MarksStep, AllDueMarksInOneTick) {
  world.file("table.txt", "Hand #1", before_mark + 5);
  queue_mark(*lock_shared(world.app), "second", mark_time + 1);
  world.service.script({answer_with(201, "{}"), answer_with(201, "{}")});
  tick_at(10);
  EXPECT_EQ(world.service.requests().size(), 2u);
  EXPECT_EQ(lock_shared(world.app)->delivered, (std::vector<double>{mark_time, mark_time + 1}));
}

// "marks.json" follows the queue: a queued mark is in it, a delivered one and a dropped one leave it.
TEST_F(MarksStep, TheWaitingMarksAreKeptInTheirFile) {
  const auto file = [&] { return selvanite::testing::read_file(lock_shared(world.app)->marks_path); };
  EXPECT_EQ(file(), R"({"marks":[{"title":"NL 0.05/0.10 - Table \"7\"","marked_at":1700000000.5}]})");
  queue_mark(*lock_shared(world.app), "second", mark_time + 10);
  EXPECT_EQ(parse_marks(file()).value_or(std::vector<Mark>{}).size(), 2u);

  world.file("table.txt", "Hand #1", before_mark + 5);  // written after the first mark only
  world.service.script({answer_with(201, "{}")});
  tick_at(3);  // the second is not due yet
  EXPECT_EQ(file(), R"({"marks":[{"title":"second","marked_at":1700000010.5}]})");

  world.service.script({answer_with(422, "{}")});
  tick_at(700);
  EXPECT_TRUE(marks().empty());
  EXPECT_EQ(file(), R"({"marks":[]})");
}

// Counts the saves of one file in a folder: each writes a new temporary file beside it, named after
// it (the renames over the file can reach the watch as one event).
class Saves {
 public:
  Saves(const std::filesystem::path& folder, std::string name)
      : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_name(std::move(name)) {
    inotify_add_watch(m_fd, folder.c_str(), IN_CREATE);
  }
  ~Saves() { close(m_fd); }
  Saves(const Saves&) = delete;
  Saves& operator=(const Saves&) = delete;

  // The saves since the last call (a save without a writer thread is done when it returns).
  int count() {
    int saves = 0;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (ssize_t n; (n = read(m_fd, buffer.data(), buffer.size())) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        if (event->len > 0 && std::string_view(event->name).starts_with(m_name + ".")) ++saves;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return saves;
  }

 private:
  int m_fd;
  std::string m_name;
};

// The marks one pass delivers are saved together, not once each (each save writes every mark that
// waits): once at the end of a quick pass, and along the way at most once a second, so that a kill
// in a long pass posts again only the marks of its last second.
TEST_F(MarksStep, APassSavesItsDeliveriesTogether) {
  using namespace std::chrono_literals;
  world.file("table.txt", "Hand #1", before_mark + 100);  // written after every mark
  struct Case {
    const char* name;
    std::chrono::milliseconds per_clock_read;
    int fewest;
    int most;
  };
  const Case cases[] = {{"a quick pass", 0ms, 1, 1}, {"a pass of seconds", 300ms, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int count = 12;
    {
      auto shared = lock_shared(world.app);
      shared->marks.clear();
      for (int i = 0; i < count; ++i) queue_mark(*shared, "table", mark_time + 0.01 * i);
    }
    std::vector<ScriptedAnswer> delivered(count, answer_with(201, "{}"));
    world.service.script(delivered);
    Saves saves(lock_shared(world.app)->marks_path.parent_path(), "marks.json");
    Instant clock{};
    marks_step(world.app, mark_time + 5, [&] { return clock += c.per_clock_read; });
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(selvanite::testing::read_file(lock_shared(world.app)->marks_path), R"({"marks":[]})");
    const int written = saves.count();
    EXPECT_GE(written, c.fewest);
    EXPECT_LE(written, c.most);
  }
}

// A mark kept from an earlier run, 15 minutes old, while the service cannot be reached (a refused
// connection, one closed without an answer, a 5xx): no try says anything of the hand, so the mark
// stays, and the status says why; once the service answers, the mark goes, once.
TEST_F(MarksStep, AnUnreachableServiceDropsNoMark) {
  world.file("table.txt", "Hand #1", before_mark + 1);
  selvanite::testing::ScriptedAnswer dropped;
  dropped.drop = true;
  selv_test::set_env("SELVANITE_API", "http://127.0.0.1:1");  // nothing listens there
  tick_at(900);
  tick_at(930);
  ASSERT_EQ(marks().size(), 1u) << "a refused connection is no answer";
  EXPECT_TRUE(lock_shared(world.app)->error.value_or("").starts_with("Offline (")) << *lock_shared(world.app)->error;
  EXPECT_EQ(marks()[0].next_try, mark_time + 930 + mark_retry_written);

  selv_test::set_env("SELVANITE_API", world.service.base_url().c_str());
  world.service.script({answer_with(503, "<html>"), dropped, answer_with(201, "{}")});
  tick_at(960);
  ASSERT_EQ(marks().size(), 1u);
  EXPECT_EQ(lock_shared(world.app)->error, "Quintor unavailable (503)");
  tick_at(990);
  ASSERT_EQ(marks().size(), 1u);
  EXPECT_TRUE(lock_shared(world.app)->error.value_or("").starts_with("Offline (")) << *lock_shared(world.app)->error;
  EXPECT_TRUE(notified().empty());

  tick_at(1020);
  EXPECT_TRUE(marks().empty());
  EXPECT_EQ(lock_shared(world.app)->delivered, std::vector<double>{mark_time});
  EXPECT_EQ(world.service.requests().size(), 3u);
  EXPECT_TRUE(notified().empty());
}

// Two marks of the same moment are two marks: each keeps its own next try.
TEST_F(MarksStep, MarksOfOneMomentKeepTheirOwnTimes) {
  world.file("table.txt", "Hand #1", before_mark + 5);
  queue_mark(*lock_shared(world.app), "other table", mark_time);
  world.service.script({answer_with(422, "{}"), answer_with(422, "{}")});
  tick_at(3);
  EXPECT_EQ(world.service.requests().size(), 2u);
  ASSERT_EQ(marks().size(), 2u);
  EXPECT_EQ(marks()[0].next_try, mark_time + 3 + mark_retry_written);
  EXPECT_EQ(marks()[1].next_try, mark_time + 3 + mark_retry_written);
  tick_at(8);
  EXPECT_EQ(world.service.requests().size(), 2u) << "neither is due before 30 s";
}
