#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "rooms/history.h"
#include "temp_tree.h"

namespace selvanite::rooms {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

std::vector<HistoryFile> walked(const fs::path& folder, std::string_view label, int depth = 0) {
  std::vector<HistoryFile> files;
  walk_history_files(folder, label, depth, files);
  std::ranges::sort(files, {}, &HistoryFile::label);
  return files;
}

std::vector<std::string> labels(const std::vector<HistoryFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.label);
  return out;
}

class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    t.file("F/hand.txt", "abc", 1'700'000'123);
    t.file("F/notes.TXT", "12345");
    t.file("F/x.Xml", "");
    t.file("F/.txt");
    t.file("F/hand.txt.bak");
    t.file("F/hand.");
    t.file("F/noext");
    t.file("F/1/a.txt");
    t.file("F/1/2/b.txt");
    t.file("F/1/2/3/c.txt");
    t.file("F/1/2/3/4/d.txt");
    t.file("F/dir.txt/in.xml");
    t.file("F/old.txt", "x", -86'400 * 365);
    t.file("F/\xFF.txt", "ff");
  }
  TempTree t;
};

TEST_F(Walk, ListsHandHistoriesUpToThreeLevelsBelow) {
  const auto files = walked(t.at("F"), "Winamax/alice");
  const std::vector<std::string> expected{
      "Winamax/alice/1/2/3/c.txt",    "Winamax/alice/1/2/b.txt", "Winamax/alice/1/a.txt",
      "Winamax/alice/dir.txt/in.xml", "Winamax/alice/hand.txt",  "Winamax/alice/notes.TXT",
      "Winamax/alice/old.txt",        "Winamax/alice/x.Xml",     "Winamax/alice/\xEF\xBF\xBD.txt"};
  EXPECT_EQ(labels(files), expected);
}

TEST_F(Walk, GivesPathSizeAndTimeOfEachFile) {
  const auto files = walked(t.at("F"), "L");
  const auto find = [&](std::string_view label) { return *std::ranges::find(files, label, &HistoryFile::label); };
  EXPECT_EQ(find("L/hand.txt"), (HistoryFile{t.at("F/hand.txt").string(), "L/hand.txt", 3, 1'700'000'123}));
  EXPECT_EQ(find("L/1/2/b.txt").path, t.at("F/1/2/b.txt").string());
  EXPECT_EQ(find("L/notes.TXT").size, 5U);
  EXPECT_EQ(find("L/x.Xml").size, 0U);
  EXPECT_EQ(find("L/old.txt").mtime, 0U);  // before 1970
  // The real name is kept for reading; only the label is made readable.
  EXPECT_EQ(find("L/\xEF\xBF\xBD.txt").path, t.at("F/\xFF.txt").string());
  EXPECT_TRUE(fs::exists(find("L/\xEF\xBF\xBD.txt").path));
}

struct DepthCase {
  int depth;
  std::size_t files;
};

class WalkDepth : public Walk, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(WalkDepth, StopsThreeLevelsBelowTheFirst) {
  EXPECT_EQ(walked(t.at("F/1"), "L", GetParam().depth).size(), GetParam().files);
}

// F/1 holds a.txt, 2/b.txt, 2/3/c.txt and 2/3/4/d.txt.
INSTANTIATE_TEST_SUITE_P(Depths, WalkDepth,
                         ::testing::Values(DepthCase{0, 4}, DepthCase{1, 3}, DepthCase{2, 2}, DepthCase{3, 1}));

TEST_F(Walk, NeverEntersLinksAndReadsOnlyRegularFiles) {
  t.link("F/linked_dir", t.at("F/1"));
  t.link("F/1/2/up", t.at("F"));
  t.link("F/loop_a", t.at("F/loop_b"));
  t.link("F/loop_b", t.at("F/loop_a"));
  t.link("F/link.txt", t.at("F/hand.txt"));
  t.link("F/dangling.txt", t.at("F/none"));
  t.link("F/loop_a.txt", t.at("F/loop_b.txt"));
  t.link("F/loop_b.txt", t.at("F/loop_a.txt"));
  t.link("F/dirlink.txt", t.at("F/1"));
  ASSERT_EQ(mkfifo(t.at("F/pipe.txt").c_str(), 0644), 0);

  const auto files = walked(t.at("F"), "L");
  EXPECT_EQ(files.size(), 10U);
  const auto link = std::ranges::find(files, "L/link.txt", &HistoryFile::label);
  ASSERT_NE(link, files.end());
  EXPECT_EQ(link->size, 3U);
  EXPECT_EQ(link->mtime, 1'700'000'123U);
  for (const auto* absent : {"L/linked_dir/a.txt", "L/pipe.txt", "L/dangling.txt", "L/loop_a.txt", "L/dirlink.txt"}) {
    EXPECT_EQ(std::ranges::find(files, absent, &HistoryFile::label), files.end()) << absent;
  }
}

TEST_F(Walk, AnEmptyLabelStartsWithASlash) { EXPECT_EQ(walked(t.at("F/1/2/3"), "").front().label, "/4/d.txt"); }

TEST_F(Walk, FoldersThatCannotBeListedGiveNothing) {
  EXPECT_TRUE(walked(t.at("missing"), "L").empty());
  EXPECT_TRUE(walked(t.at("F/hand.txt"), "L").empty());

  t.file("F/locked/inside.txt");
  chmod(t.at("F/locked").c_str(), 0);
  const auto folder = t.at("F");
  const std::string listed = testing::run_unprivileged([&] {
    std::string out;
    for (const auto& f : walked(folder, "L")) out += f.label + "\n";
    for (const auto& f : walked(folder / "locked", "X")) out += f.label + "\n";
    return out;
  });
  EXPECT_EQ(listed.find("inside"), std::string::npos) << listed;
  EXPECT_NE(listed.find("L/hand.txt\n"), std::string::npos) << listed;
}

}  // namespace
}  // namespace selvanite::rooms
