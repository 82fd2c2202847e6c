#include "sync/state_writer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sync/state_file.h"
#include "temp_dir.h"

using namespace selvanite::sync;
using selvanite::testing::read_file;
using selvanite::testing::TempDir;
using selvanite::testing::write_file;

TEST(SentFiles, ACopyNeverChangesUnderItsHolder) {
  SentFiles live{{"a", {1, 2}}};
  const SentFiles snapshot = live;
  live["b"] = {3, 4};
  live.insert_or_assign("a", FileStamp{5, 6});
  live.erase("missing");
  EXPECT_EQ(snapshot, (SentFiles{{"a", {1, 2}}}));
  EXPECT_EQ(live, (SentFiles{{"a", {5, 6}}, {"b", {3, 4}}}));
  EXPECT_EQ(live.size(), 2u);
  EXPECT_TRUE(live.contains("b"));
  EXPECT_EQ(live.at("a"), (FileStamp{5, 6}));

  SentFiles cleared = live;
  cleared.clear();
  EXPECT_TRUE(cleared.empty());
  EXPECT_EQ(cleared.begin(), cleared.end());
  EXPECT_EQ(live.size(), 2u);
}

// A snapshot read on another thread while the owner goes on changing its map (the sanitizer
// build would see a shared table changing).
TEST(SentFiles, ASnapshotIsReadWhileTheOwnerWrites) {
  SentFiles live;
  for (int i = 0; i < 1000; ++i) live[std::to_string(i)] = {1, 1};
  for (int round = 0; round < 20; ++round) {
    const SentFiles snapshot = live;
    std::thread reader([snapshot] {
      std::uint64_t total = 0;
      for (const auto& [path, stamp] : snapshot) total += stamp.size;
      EXPECT_EQ(total, snapshot.size());
    });
    for (int i = 0; i < 100; ++i) live[std::to_string(round * 100 + i + 1000)] = {1, 1};
    reader.join();
  }
  EXPECT_EQ(live.size(), 3000u);
}

TEST(StateWriter, WritesTheNewestSnapshotLast) {
  TempDir dir;
  auto writer = StateWriter::start();
  ASSERT_TRUE(writer);
  Shared shared;
  shared.state_path = dir.path() / "sub" / "state.json";
  shared.writer = *writer;
  for (int i = 0; i < 200; ++i) {
    shared.custom = {std::to_string(i)};
    shared.sent[std::to_string(i)] = {static_cast<std::uint64_t>(i), 0};
    save_state(shared);
  }
  (*writer)->flush();
  const auto saved = parse_saved(read_file(shared.state_path));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->custom, std::vector<std::string>{"199"});
  EXPECT_EQ(saved->sent, shared.sent);
}

TEST(StateWriter, OwesTheMoveAsideUntilItSucceeds) {
  TempDir dir;
  const auto path = dir.path() / "state.json";
  const std::string garbage = "not a state";
  write_file(path, garbage);
  for (int n = 0; n < 1000; ++n) {
    write_file(dir.path() / (n == 0 ? std::string("state.json.bad") : "state.json.bad." + std::to_string(n)), "x");
  }
  auto writer = StateWriter::start();
  ASSERT_TRUE(writer);
  Shared shared;
  shared.state_path = path;
  shared.writer = *writer;
  shared.keep_unreadable_file = true;
  shared.custom = {"first"};
  testing::internal::CaptureStderr();
  save_state(shared);
  EXPECT_FALSE(shared.keep_unreadable_file);  // the writer owes it now
  (*writer)->flush();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be kept aside"), std::string::npos);
  EXPECT_EQ(read_file(path), garbage);

  std::filesystem::remove(dir.path() / "state.json.bad.500");
  shared.custom = {"second"};
  testing::internal::CaptureStderr();
  save_state(shared);  // this snapshot did not ask, the writer still moves the file first
  (*writer)->flush();
  (void)testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(dir.path() / "state.json.bad.500"), garbage);
  EXPECT_EQ(read_file(path), R"({"custom":["second"],"sent":{}})");
}

TEST(StateWriter, WritesWhatWaitsBeforeItEnds) {
  TempDir dir;
  Shared shared;
  shared.state_path = dir.path() / "state.json";
  {
    auto writer = StateWriter::start();
    ASSERT_TRUE(writer);
    shared.writer = *writer;
    shared.custom = {"last"};
    save_state(shared);
    shared.writer.reset();
  }
  EXPECT_EQ(read_file(shared.state_path), R"({"custom":["last"],"sent":{}})");
}

// Whoever waits for a save hears of it once the file holds that content or a newer one, on the
// writer's thread; a save replaced while it waited is answered by the one that replaced it.
TEST(StateWriter, AnswersEachSaveOnceItIsOnDisk) {
  TempDir dir;
  auto writer = StateWriter::start();
  ASSERT_TRUE(writer);
  const auto path = dir.path() / "kept.json";
  std::mutex mutex;
  std::vector<std::string> seen;  // the file as each waiter found it
  const auto save_of = [&](std::string text) { return FileSave{"kept", path, false, [text] { return text; }}; };
  const auto waiter = [&] {
    return [&](const selvanite::Result<void>&) {
      const std::lock_guard lock(mutex);
      seen.push_back(read_file(path));
    };
  };
  for (int i = 0; i < 50; ++i) (*writer)->submit(save_of(std::to_string(i)), waiter());
  (*writer)->flush();
  ASSERT_EQ(seen.size(), 50u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Never older than the save it waited for.
    EXPECT_GE(std::stoi(seen[i]), static_cast<int>(i)) << i;
  }
  EXPECT_EQ(seen.back(), "49");
}

// Two files on one writer: each keeps its own newest content and its own move aside.
TEST(StateWriter, KeepsEachFileApart) {
  TempDir dir;
  write_file(dir.path() / "b.json", "unreadable");
  auto writer = StateWriter::start();
  ASSERT_TRUE(writer);
  for (int i = 0; i < 20; ++i) {
    const std::string a = "a" + std::to_string(i);
    const std::string b = "b" + std::to_string(i);
    (*writer)->submit(FileSave{"a", dir.path() / "a.json", false, [a] { return a; }});
    (*writer)->submit(FileSave{"b", dir.path() / "b.json", i == 0, [b] { return b; }});
  }
  testing::internal::CaptureStderr();
  (*writer)->flush();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("the unreadable b file"), std::string::npos);
  EXPECT_EQ(read_file(dir.path() / "a.json"), "a19");
  EXPECT_EQ(read_file(dir.path() / "b.json"), "b19");
  EXPECT_EQ(read_file(dir.path() / "b.json.bad"), "unreadable");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.json.bad"));
}
