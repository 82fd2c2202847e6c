#include "sync/upload_step.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "no_access.h"
#include "sync/multipart_body.h"
#include "sync/state_file.h"
#include "sync/sync_status.h"
#include "sync_fixture.h"

using namespace selvanite::sync;
using namespace std::chrono_literals;
using namespace std::string_literals;
using selvanite::testing::answer_with;
using selvanite::testing::NoAccess;
using selvanite::testing::ScriptedAnswer;
using selvanite::testing::SyncWorld;

namespace {

constexpr std::uint64_t MiB = 1 << 20;

class UploadStep : public ::testing::Test {
 protected:
  void step(const selvanite::net::Timeouts& timeouts = {}) { upload_step(world.app, world.clocks(), timeouts); }
  void ask() { lock_shared(world.app)->sync_now = true; }
  // An asked step with the listing kept from step to step, as the sync thread keeps it.
  void step_listed() {
    ask();
    upload_step(world.app, world.clocks(), {}, &listing);
  }

  // The files recorded as sent, by path below the custom folder.
  std::map<std::string, FileStamp> sent() {
    std::map<std::string, FileStamp> relative;
    for (const auto& [path, stamp] : lock_shared(world.app)->sent) {
      relative.emplace(std::filesystem::path(path).lexically_relative(world.folder).string(), stamp);
    }
    return relative;
  }

  SyncWorld world;
  selvanite::rooms::HistoryListing listing{0s};  // every folder walked at every step
};

std::string part(const std::string& boundary, const std::string& name, const std::string& filename,
                 const std::string& bytes) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + filename +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
}

}  // namespace

TEST(MultipartBoundary, FromTheWallClockBits) {
  using std::chrono::system_clock;
  const auto at = [](std::chrono::milliseconds since_1970) { return system_clock::time_point(since_1970); };
  EXPECT_EQ(multipart_boundary(at(1700000000250ms)), "selvanite4744917124794810368");
  EXPECT_EQ(multipart_boundary(at(-5000ms)), "selvanite0");
  EXPECT_EQ(multipart_boundary(at(0ms)), "selvanite0");
  EXPECT_EQ(form_field_text("a\"b\r\nc/d"), "a_b__c/d");
}

// The request as the web service sees it, oldest file first, then what the step recorded.
TEST_F(UploadStep, TheFirstUploadByteForByte) {
  world.file("2024/new \"one\"\r\n.txt", "Hand #2\r\n\0\xFF"s, 1700000100);
  world.file("old.xml", "<session/>", 1700000000);
  world.file("notes.md", "not a hand history", 1600000000);
  step();

  const auto received = world.service.requests();
  ASSERT_EQ(received.size(), 1u);
  const auto& request = received.front();
  const std::string boundary = "selvanite4744917124794810368";
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/user-hand-import");
  EXPECT_EQ(request.header("authorization"), "Bearer tok");
  EXPECT_EQ(request.header("content-type"), "multipart/form-data; boundary=" + boundary);
  EXPECT_EQ(request.header("content-length"), std::to_string(request.body.size()));
  EXPECT_EQ(request.header("transfer-encoding"), std::nullopt);
  EXPECT_EQ(request.body, part(boundary, "HH/old.xml", "old.xml", "<session/>") +
                              part(boundary, "HH/2024/new _one___.txt", "new _one___.txt", "Hand #2\r\n\0\xFF"s) +
                              "--" + boundary + "--\r\n");

  const auto shared = lock_shared(world.app);
  EXPECT_EQ(shared->uploads, 1u);
  EXPECT_EQ(shared->last_success, world.wall);
  EXPECT_FALSE(shared->busy);
  EXPECT_FALSE(shared->more_pending);
  EXPECT_EQ(shared->error, std::nullopt);
  ASSERT_EQ(shared->sent.size(), 2u);
  EXPECT_EQ(shared->sent.at((world.folder / "old.xml").string()), (FileStamp{10, 1700000000}));
  EXPECT_EQ(shared->sent.at((world.folder / "2024/new \"one\"\r\n.txt").string()), (FileStamp{11, 1700000100}));
  EXPECT_EQ(selvanite::testing::read_file(shared->state_path), saved_json(shared->custom, shared->sent));
}

// When an upload is due: asked for, the first of the run, or the interval since the last one
// began, in whole seconds; never while signed out.
TEST_F(UploadStep, TheIntervalAndTheDueRule) {
  struct Tick {
    const char* what;
    std::chrono::milliseconds after;  // since the previous tick
    std::function<void(SyncWorld&)> change;
    bool uploads;
  };
  const auto none = [](SyncWorld&) {};
  const Tick ticks[] = {
      {"the first tick of the run", 0ms, none, true},
      {"299.9 s later", 299'900ms, none, false},
      {"300 s", 100ms, none, true},
      {"asked for", 5'000ms, [](SyncWorld& w) { lock_shared(w.app)->sync_now = true; }, true},
      {"HUD on without tables: 300 s", 20'000ms, [](SyncWorld& w) { selvanite::hud::lock_hud(w.app)->on = true; },
       false},
      {"HUD on with a table: 20 s", 0ms, [](SyncWorld& w) { selvanite::hud::lock_hud(w.app)->tables["W/a.txt"] = {}; },
       true},
      {"19 s", 19'000ms, none, false},
      {"more pending: 30 s", 1'000ms, [](SyncWorld& w) { lock_shared(w.app)->more_pending = true; }, false},
      {"30 s", 10'000ms, none, true},
      {"signed out, asked for", 60'000ms,
       [](SyncWorld& w) {
         auto shared = lock_shared(w.app);
         shared->token.reset();
         shared->sync_now = true;
       },
       false},
      {"signed in again: the wish was kept", 5'000ms, [](SyncWorld& w) { lock_shared(w.app)->token = "t2"; }, true},
  };
  for (const auto& tick : ticks) {
    world.advance(tick.after);
    tick.change(world);
    const auto before = lock_shared(world.app)->last_attempt;
    step();
    const auto shared = lock_shared(world.app);
    EXPECT_EQ(shared->last_attempt != before, tick.uploads) << tick.what;
    if (tick.uploads) {
      EXPECT_FALSE(shared->sync_now) << tick.what;
      EXPECT_EQ(shared->last_success, world.wall) << tick.what;  // nothing to send ends well
    }
  }
  EXPECT_TRUE(world.service.requests().empty());  // no candidate: no request
  EXPECT_FALSE(std::filesystem::exists(lock_shared(world.app)->state_path));
  EXPECT_EQ(lock_shared(world.app)->uploads, 0u);
}

// A listing kept from step to step gives the steps the files that a walk would: what was written,
// touched, added or renamed since the last step goes up, nothing else.
TEST_F(UploadStep, AKeptListingSendsWhatAWalkWould) {
  world.file("a.txt", "Hand #1", 1700000000);
  world.file("2024/b.txt", "Hand #2", 1700000100);
  step_listed();
  EXPECT_EQ(sent(), (std::map<std::string, FileStamp>{{"a.txt", {7, 1700000000}}, {"2024/b.txt", {7, 1700000100}}}));
  ASSERT_EQ(world.service.requests().size(), 1u);

  step_listed();
  EXPECT_EQ(world.service.requests().size(), 1u) << "nothing changed: nothing to send";

  world.file("a.txt", "Hand #1 and #3", 1700000200);   // written
  world.file("2024/c.xml", "<session/>", 1700000300);  // added
  step_listed();
  ASSERT_EQ(world.service.requests().size(), 2u);
  EXPECT_EQ(sent(),
            (std::map<std::string, FileStamp>{
                {"a.txt", {14, 1700000200}}, {"2024/b.txt", {7, 1700000100}}, {"2024/c.xml", {10, 1700000300}}}));

  std::filesystem::rename(world.folder / "2024" / "b.txt", world.folder / "2024" / "d.txt");  // renamed
  step_listed();
  ASSERT_EQ(world.service.requests().size(), 3u);
  EXPECT_EQ(sent().count("2024/d.txt"), 1u);
  EXPECT_NE(world.service.requests().back().body.find("d.txt"), std::string::npos);
}

// A file in the folder that links to one elsewhere reads as its target: when the target grows,
// the next step sends it again, though nothing changed in the folder itself.
TEST_F(UploadStep, ALinkedFileGoesAgainWhenItsTargetGrows) {
  const auto elsewhere = world.dir.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  const auto target = elsewhere / "table.txt";
  selvanite::testing::write_file(target, "Hand #1");
  SyncWorld::set_mtime(target, 1700000000);
  std::filesystem::create_symlink(target, world.folder / "linked.txt");
  world.file("plain.txt", "Hand #0", 1699999999);

  step_listed();
  ASSERT_EQ(world.service.requests().size(), 1u);
  EXPECT_EQ(sent(),
            (std::map<std::string, FileStamp>{{"linked.txt", {7, 1700000000}}, {"plain.txt", {7, 1699999999}}}));

  selvanite::testing::write_file(target, "Hand #1 and #2");
  SyncWorld::set_mtime(target, 1700000060);
  step_listed();
  ASSERT_EQ(world.service.requests().size(), 2u) << "the target grew: it goes again";
  const std::string body = world.service.requests().back().body;
  EXPECT_NE(body.find("Hand #1 and #2"), std::string::npos);
  EXPECT_EQ(body.find("Hand #0"), std::string::npos);
  EXPECT_EQ(sent()["linked.txt"], (FileStamp{14, 1700000060}));

  step_listed();
  EXPECT_EQ(world.service.requests().size(), 2u) << "nothing changed since";

  std::filesystem::remove(target);
  step_listed();
  EXPECT_EQ(world.service.requests().size(), 2u) << "a link to nothing is no hand history";
  EXPECT_EQ(listing.walks(), 2u) << "the target's end asked for a walk";
}

// What the folder's watch cannot see still goes at the next step: a history with a second name
// outside the folder (made in the folder or outside it) written through that other name, and a
// link that led nowhere until its target appeared. Each goes once.
TEST_F(UploadStep, GrowthTheWatchDoesNotSeeGoesAllTheSame) {
  const auto elsewhere = world.dir.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  const auto write_elsewhere = [&](const char* name, std::string_view bytes, std::int64_t mtime) {
    selvanite::testing::write_file(elsewhere / name, bytes);
    SyncWorld::set_mtime(elsewhere / name, mtime);
  };
  world.file("made_here.txt", "Hand #1", 1700000000);
  std::filesystem::create_hard_link(world.folder / "made_here.txt", elsewhere / "made_here.txt");
  write_elsewhere("made_there.txt", "Hand #2", 1700000000);
  std::filesystem::create_hard_link(elsewhere / "made_there.txt", world.folder / "made_there.txt");
  std::filesystem::create_symlink(elsewhere / "later.txt", world.folder / "later.txt");
  step_listed();
  ASSERT_EQ(world.service.requests().size(), 1u);
  EXPECT_EQ(sent(), (std::map<std::string, FileStamp>{{"made_here.txt", {7, 1700000000}},
                                                      {"made_there.txt", {7, 1700000000}}}));

  write_elsewhere("made_here.txt", "Hand #1 and #3", 1700000100);
  write_elsewhere("made_there.txt", "Hand #2 and #4", 1700000100);
  step_listed();
  ASSERT_EQ(world.service.requests().size(), 2u) << "both grew through their other names";
  std::string body = world.service.requests().back().body;
  EXPECT_NE(body.find("Hand #1 and #3"), std::string::npos);
  EXPECT_NE(body.find("Hand #2 and #4"), std::string::npos);

  write_elsewhere("later.txt", "Hand #5", 1700000200);
  step_listed();
  ASSERT_EQ(world.service.requests().size(), 3u) << "the link's target appeared";
  body = world.service.requests().back().body;
  EXPECT_NE(body.find("Hand #5"), std::string::npos);
  EXPECT_EQ(body.find("Hand #1"), std::string::npos);
  EXPECT_EQ(sent()["later.txt"], (FileStamp{7, 1700000200}));

  step_listed();
  EXPECT_EQ(world.service.requests().size(), 3u) << "nothing changed since: nothing goes again";
}

TEST_F(UploadStep, BatchesOfAtMost32MiB) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> sizes;  // oldest first
    std::size_t batch;                 // how many go in the first batch
  };
  const Case cases[] = {
      {"20 MiB, 20 MiB, 1 KiB: the first alone", {20 * MiB, 20 * MiB, 1024}, 1},
      {"0 B, 40 MiB, 1 KiB: the empty one lets the next in", {0, 40 * MiB, 1024}, 2},
      {"exactly 32 MiB in all", {16 * MiB, 8 * MiB, 8 * MiB, 1}, 3},
      {"one file of 50 MiB goes alone", {50 * MiB}, 1},
  };
  world.service.keep_bodies(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(world.folder);
    std::filesystem::create_directories(world.folder);
    world.service.clear();
    lock_shared(world.app)->sent.clear();
    std::uint64_t expected_bytes = 0;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      world.sparse_file("f" + std::to_string(i) + ".txt", c.sizes[i], 1700000000 + static_cast<std::int64_t>(i));
      if (i < c.batch) expected_bytes += c.sizes[i];
    }
    ask();
    step();
    const auto received = world.service.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_GT(received.front().body_size, expected_bytes);
    EXPECT_LT(received.front().body_size, expected_bytes + c.batch * 200 + 64);
    EXPECT_EQ(received.front().header("content-length"), std::to_string(received.front().body_size));
    EXPECT_EQ(sent().size(), c.batch);
    EXPECT_EQ(lock_shared(world.app)->more_pending, c.batch < c.sizes.size());
  }
}

// Only a 2xx records the batch; 409 only asks to come back in 30 s; anything else is the sync
// error, logged once, with nothing recorded.
TEST_F(UploadStep, Answers) {
  world.file("a.txt", "hand a", 1700000000);
  world.file("b.txt", "hand b", 1700000001);
  ScriptedAnswer dropped;
  dropped.drop = true;
  ScriptedAnswer cut = answer_with(200, "{\"ok\":true}");
  cut.truncate = true;
  ScriptedAnswer hang = answer_with(200, "{}");
  hang.delay_ms = 20'000;
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    std::optional<std::string> error;  // a prefix of the sync error; none: recorded
    bool more_pending;
    std::chrono::milliseconds time_out = 120s;  // for the whole exchange
  };
  const Case cases[] = {
      {"201", answer_with(201, ""), std::nullopt, false},
      {"a reset after the status", cut, std::nullopt, false},
      {"409", answer_with(409, R"({"error":"busy"})"), std::nullopt, true},
      {"302", answer_with(302, "", "text/html"), "Refused (302)", false},
      {"401", answer_with(401, R"({"error":"expired"})"), "Signed out", false},
      {"403 with a message", answer_with(403, R"({"error":"Plan limit reached"})"), "Plan limit reached", false},
      {"500 with HTML", answer_with(500, "<html>boom</html>", "text/html"), "Quintor unavailable (500)", false},
      {"502 with a huge body", answer_with(502, std::string(11 * MiB, 'x'), "text/plain"), "Quintor unavailable (502)",
       false},
      {"a reset without an answer", dropped, "Offline (", false},
      {"no answer within the time-out", hang, "Offline (", false, 1s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto shared = lock_shared(world.app);
      shared->sent.clear();
      shared->error = "earlier failure";
      shared->more_pending = false;
      shared->uploads = 0;
      shared->sync_now = true;
    }
    world.service.clear();
    world.service.script({c.answer});
    testing::internal::CaptureStderr();
    step({15s, c.time_out});
    const std::string log = testing::internal::GetCapturedStderr();
    const bool recorded = !c.error && c.answer.status != 409;
    const auto shared = lock_shared(world.app);
    EXPECT_FALSE(shared->busy);
    EXPECT_EQ(shared->more_pending, c.more_pending);
    EXPECT_EQ(shared->sent.size(), recorded ? 2u : 0u);
    EXPECT_EQ(shared->uploads, recorded ? 1u : 0u);
    if (c.error) {
      ASSERT_TRUE(shared->error.has_value());
      EXPECT_TRUE(shared->error->starts_with(*c.error)) << *shared->error;
      EXPECT_EQ(log, "[selvanite] sync of 2 file(s) failed | Error: " + *shared->error + "\n");
    } else {
      EXPECT_EQ(shared->error, recorded ? std::nullopt : std::optional<std::string>("earlier failure"));
      EXPECT_EQ(log, "");
    }
  }
}

TEST_F(UploadStep, ARunOfConflictsThenAcceptance) {
  world.file("a.txt", "hand", 1700000000);
  world.service.script({answer_with(409, ""), answer_with(409, ""), answer_with(200, "{}")});
  for (int i = 0; i < 3; ++i) {
    world.advance(30s);
    step();
  }
  EXPECT_EQ(world.service.requests().size(), 3u);
  const auto shared = lock_shared(world.app);
  EXPECT_FALSE(shared->more_pending);
  EXPECT_EQ(shared->uploads, 1u);
  EXPECT_EQ(shared->sent.size(), 1u);
}

// An unreadable file is left out of the batch and of its cap, and stays a candidate; a batch of
// only unreadable files sends nothing.
TEST_F(UploadStep, UnreadableFiles) {
  selvanite::testing::open_to_all(world.dir.path());
  selvanite::testing::open_to_all(world.folder);
  std::filesystem::create_directories(world.dir.path() / "data");
  selvanite::testing::open_to_all(world.dir.path() / "data");
  const auto locked = world.sparse_file("locked.txt", 40 * MiB, 1700000000);
  world.file("a.txt", "hand a", 1700000001);
  world.file("b.txt", "hand b", 1700000002);
  {
    const NoAccess no_access({locked});
    testing::internal::CaptureStderr();
    step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[selvanite] skipped " + locked.string() + " | Error: Permission denied\n");
  }
  const auto received = world.service.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received.front().body.find("locked.txt"), std::string::npos);
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_FALSE(lock_shared(world.app)->more_pending);

  // Readable again: it goes at the next upload.
  world.service.clear();
  ask();
  {
    world.service.keep_bodies(false);
    step();
  }
  EXPECT_EQ(world.service.requests().size(), 1u);
  EXPECT_EQ(sent().size(), 3u);

  // Nothing readable at all: no request, and the status says so (the last good step stays the
  // last) until the files can be read.
  const auto status = [&] { return status_of(*lock_shared(world.app), "", {}, world.wall); };
  ASSERT_EQ(status().synced_ago_s, 0u);
  world.file("c.txt", "hand c", 1700000003);
  world.file("d.txt", "hand d", 1700000004);
  struct Case {
    std::vector<std::string> locked;
    std::optional<std::string> error;
    std::optional<std::uint64_t> synced_ago_s;
    std::size_t requests;
  };
  const std::vector<Case> cases{
      {{"c.txt", "d.txt"}, "2 files could not be read", 10, 0},
      {{"c.txt", "d.txt"}, "2 files could not be read", 20, 0},
      {{}, std::nullopt, 0, 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    world.advance(10s);
    world.service.clear();
    ask();
    {
      std::vector<std::filesystem::path> locked;
      for (const auto& name : c.locked) locked.push_back(world.folder / name);
      std::optional<NoAccess> no_access;
      if (!locked.empty()) no_access.emplace(locked);
      testing::internal::CaptureStderr();
      step();
      (void)testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(world.service.requests().size(), c.requests);
    EXPECT_EQ(status().error, c.error);
    EXPECT_EQ(status().synced_ago_s, c.synced_ago_s);
    EXPECT_EQ(sent().size(), c.requests == 0 ? 3u : 5u);
  }

  // One file: its own wording.
  world.file("c.txt", "hand c, and more", 1700000005);
  world.advance(10s);
  ask();
  {
    const NoAccess no_access({world.folder / "c.txt"});
    testing::internal::CaptureStderr();
    step();
    (void)testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(status().error, "1 file could not be read");
  EXPECT_EQ(status().synced_ago_s, 10u);
}

// An unreadable file is tried at every upload but logged once, and again only once it changed
// or after it was read in between.
TEST_F(UploadStep, AnUnreadableFileIsLoggedOnceUntilItChanges) {
  selvanite::testing::open_to_all(world.dir.path());
  selvanite::testing::open_to_all(world.folder);
  std::filesystem::create_directories(world.dir.path() / "data");
  selvanite::testing::open_to_all(world.dir.path() / "data");
  const auto locked = world.file("locked.txt", "hand 1", 1700000000);
  const std::string line = "[selvanite] skipped " + locked.string() + " | Error: Permission denied\n";
  const auto logged_by_step = [&] {
    world.advance(1s);
    ask();
    const NoAccess no_access({locked});
    testing::internal::CaptureStderr();
    step();
    return testing::internal::GetCapturedStderr();
  };
  EXPECT_EQ(logged_by_step(), line);
  EXPECT_EQ(logged_by_step(), "") << "unchanged: not again";
  EXPECT_EQ(logged_by_step(), "");
  world.file("locked.txt", "hand 1, hand 2", 1700000100);
  EXPECT_EQ(logged_by_step(), line) << "changed: logged again";
  EXPECT_EQ(logged_by_step(), "");
}

// Names that are not UTF-8: the bytes go up unchanged, the texts carry U+FFFD.
TEST_F(UploadStep, BadBytesInNames) {
  world.file("caf\xE9.txt", "hand \xE9", 1700000000);
  step();
  const auto received = world.service.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_NE(received.front().body.find("name=\"HH/caf\xEF\xBF\xBD.txt\"; filename=\"caf\xEF\xBF\xBD.txt\""),
            std::string::npos);
  EXPECT_NE(received.front().body.find("\r\n\r\nhand \xE9\r\n"), std::string::npos);
  const auto shared = lock_shared(world.app);
  EXPECT_EQ(shared->sent.count((world.folder / "caf\xEF\xBF\xBD.txt").string()), 1u);
  const auto saved = nlohmann::json::parse(selvanite::testing::read_file(shared->state_path));
  EXPECT_EQ(saved.at("sent").size(), 1u);
}

// A file larger than the cap is read while it is sent; when it shrinks meanwhile the request
// ends as failed, naming the file.
TEST(MultipartBodyStream, AShrinkAbortsTheRequest) {
  selvanite::testing::FakeWebService service;
  selvanite::testing::TempDir dir;
  const auto path = dir.path() / "big.txt";
  selvanite::testing::write_file(path, std::string(4 * MiB, 'h'));
  MultipartBody body("b", 1 * MiB);
  ASSERT_TRUE(body.add_file(path.string(), "HH/big.txt"));
  body.close();
  EXPECT_TRUE(body.streams());
  ASSERT_EQ(::truncate(path.c_str(), 1 * MiB), 0);

  selvanite::net::WebRequest request;
  request.method = "POST";
  request.url = service.base_url() + "/api/user-hand-import";
  request.content_type = "multipart/form-data; boundary=b";
  request.source = &body;
  const auto response = selvanite::net::send_request(request);
  ASSERT_FALSE(response.has_value());
  ASSERT_TRUE(body.read_failure().has_value());
  EXPECT_EQ(body.read_failure()->text, path.string() + ": the file shrank while it was sent");
}
