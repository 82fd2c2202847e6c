// "marks.json": its form, its strict reading, and its place beside "state.json" at start-up.
#include "sync/marks_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sync/marks_step.h"
#include "sync/state_file.h"
#include "sync/state_writer.h"
#include "temp_dir.h"

using namespace selvanite::sync;
using selvanite::testing::read_file;
using selvanite::testing::TempDir;
using selvanite::testing::write_file;

TEST(MarksFile, CompactFormReadsBackToTheSameTimes) {
  EXPECT_EQ(marks_json({}), R"({"marks":[]})");
  EXPECT_EQ(marks_json({{"NL \"7\"", 1700000000.25, 0}}),
            R"({"marks":[{"title":"NL \"7\"","marked_at":1700000000.25}]})");
  const std::vector<Mark> marks = {
      {"Tavelrune", 1700000000.1234567, 0},
      {"T\u00e9l\u00e9 \u2605 \x01\n", 1766012345.0000001, 0},
      {"", 0, 0},
      {"whole", 1700000000, 0},
  };
  const auto read = parse_marks(marks_json(marks));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), marks.size());
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_EQ((*read)[i].title, marks[i].title);
    EXPECT_EQ((*read)[i].marked_at, marks[i].marked_at);  // exactly: the service is sent this time
    EXPECT_EQ((*read)[i].next_try, marks[i].marked_at + mark_first_try_after);
  }
}

TEST(MarksFile, StrictReading) {
  struct Case {
    const char* text;
    int marks;  // -1: not read
  };
  const Case cases[] = {
      {R"({"marks":[]})", 0},
      {R"( {"marks":[{"title":"a","marked_at":1}],"other":{"x":[1]}} )", 1},
      {R"({"marks":[{"marked_at":1.5,"title":"a","more":null},{"title":"b","marked_at":2}]})", 2},
      {R"({})", -1},
      {R"({"marks":[],"marks":[]})", -1},
      {R"({"marks":{}})", -1},
      {R"([])", -1},
      {R"({"marks":[{"title":"a"}]})", -1},
      {R"({"marks":[{"marked_at":1}]})", -1},
      {R"({"marks":[{"title":"a","title":"b","marked_at":1}]})", -1},
      {R"({"marks":[{"title":1,"marked_at":1}]})", -1},
      {R"({"marks":[{"title":"a","marked_at":"1"}]})", -1},
      {R"({"marks":[{"title":"a","marked_at":-1}]})", -1},
      {R"({"marks":[{"title":"a","marked_at":1e400}]})", -1},
      {R"({"marks":[]} x)", -1},
      {"\xEF\xBB\xBF{\"marks\":[]}", -1},
      {"{\"marks\":[{\"title\":\"\xFF\",\"marked_at\":1}]}", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = parse_marks(c.text);
    EXPECT_EQ(read ? static_cast<int>(read->size()) : -1, c.marks);
  }
}

// The marks that waited when the last run ended are back; a bad "marks.json" is moved aside at
// the first save of the marks and costs neither the state nor the new marks, and a bad
// "state.json" costs no mark.
TEST(MarksFile, ReadAtStartBesideTheState) {
  struct Case {
    const char* name;
    std::string state;
    std::string marks;
    std::size_t folders;
    std::size_t marks_read;
  };
  const std::string good_state = R"({"custom":["D"],"sent":{}})";
  const std::string good_marks = R"({"marks":[{"title":"t","marked_at":1700000000.5}]})";
  const Case cases[] = {
      {"both read", good_state, good_marks, 1, 1},
      {"bad marks", good_state, "{\"marks\":[", 1, 0},
      {"bad state", "not json", good_marks, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto state_path = dir.path() / "state.json";
    const auto marks_path = dir.path() / "marks.json";
    write_file(state_path, c.state);
    write_file(marks_path, c.marks);
    write_file(dir.path() / "marks.json.a1B2c3", "left by a killed save");
    {
      Shared shared = shared_at_start(state_path);
      EXPECT_EQ(shared.marks_path, marks_path);
      EXPECT_EQ(shared.custom.size(), c.folders);
      ASSERT_EQ(shared.marks.size(), c.marks_read);
      if (c.marks_read == 1) {
        EXPECT_EQ(shared.marks[0].title, "t");
        EXPECT_EQ(shared.marks[0].marked_at, 1700000000.5);
        EXPECT_EQ(shared.marks[0].next_try, 1700000003.5);
      }
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "marks.json.a1B2c3"));
      testing::internal::CaptureStderr();
      queue_mark(shared, "new", 1700000100.5);
      shared.writer->flush();
      (void)testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(read_file(state_path), c.state);  // the marks' saves never touch the state
    const auto saved = parse_marks(read_file(marks_path));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), c.marks_read + 1);
    EXPECT_EQ(saved->back().title, "new");
    EXPECT_EQ(std::filesystem::exists(dir.path() / "marks.json.bad"), c.marks_read == 0);
    if (c.marks_read == 0) {
      EXPECT_EQ(read_file(dir.path() / "marks.json.bad"), c.marks);
    }
  }
}

// A bad "marks.json" is named at start in one line, with where it was kept; the marks in it that
// read whole and well are kept, and saved anew.
TEST(MarksFile, ABadFileIsNamedAtStartAndItsGoodMarksKept) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> kept;  // the titles of the marks kept, in their order
    const char* counts;             // what the line says of them
  };
  const std::string a = R"({"title":"a","marked_at":1700000000.5})";
  const std::string b = R"({"title":"b","marked_at":1700000001.5})";
  const Case cases[] = {
      {"truncated", R"({"marks":[)" + a + "," + b.substr(0, 14), {"a"}, "; 1 mark read from it, 1 left out | "},
      {"garbage",
       "\x7f"
       "ELF\x02\x01\x01\xff",
       {},
       " | "},
      {"empty", "", {}, " | "},
      {"wrong shape", R"({"marks":)" + a + "}", {}, " | "},
      {"one bad record",
       R"({"marks":[)" + a + R"(,{"title":7,"marked_at":1},)" + b + "]}",
       {"a", "b"},
       "; 2 marks read from it, 1 left out | "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto state_path = dir.path() / "state.json";
    const auto marks_path = dir.path() / "marks.json";
    write_file(marks_path, c.text);
    {
      testing::internal::CaptureStderr();
      Shared shared = shared_at_start(state_path);
      shared.writer->flush();
      const std::string logged = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(logged.starts_with("[selvanite] marks file unreadable: " + marks_path.string() + ", kept as " +
                                     marks_path.string() + ".bad" + c.counts + "Error: "))
          << logged;
      EXPECT_EQ(std::ranges::count(logged, '\n'), 1) << logged;
      std::vector<std::string> titles;
      for (const auto& mark : shared.marks) titles.push_back(mark.title);
      EXPECT_EQ(titles, c.kept);
    }
    EXPECT_EQ(read_file(dir.path() / "marks.json.bad"), c.text) << "nothing of it is lost";
    if (c.kept.empty()) {
      EXPECT_FALSE(std::filesystem::exists(marks_path));
    } else {
      const auto saved = parse_marks(read_file(marks_path));
      ASSERT_TRUE(saved) << read_file(marks_path);
      EXPECT_EQ(saved->size(), c.kept.size());
    }
  }
}

// Links the player set up at the kept files' paths (a dotfiles folder, a synced folder) stay links:
// each save replaces the file a link leads to, and the temporaries of killed saves beside it go.
TEST(KeptFiles, ALinkAtEitherPathIsWrittenThrough) {
  TempDir dir;
  const auto state_path = dir.path() / "data" / "state.json";
  const auto marks_path = dir.path() / "data" / "marks.json";
  const auto state_target = dir.path() / "dotfiles" / "state.json";
  const auto marks_target = dir.path() / "dotfiles" / "deeper" / "marks.json";
  std::filesystem::create_directories(marks_target.parent_path());
  write_file(state_target, R"({"custom":["old"],"sent":{}})");
  write_file(marks_target, R"({"marks":[{"title":"kept","marked_at":1700000000.5}]})");
  write_file(dir.path() / "dotfiles" / "state.json.x1Y2z3", "left by a killed save");
  std::filesystem::create_directories(state_path.parent_path());
  std::filesystem::create_symlink("../dotfiles/state.json", state_path);                     // relative
  std::filesystem::create_symlink(dir.path() / "dotfiles" / "marks-link.json", marks_path);  // a chain
  std::filesystem::create_symlink(marks_target, dir.path() / "dotfiles" / "marks-link.json");
  {
    Shared shared = shared_at_start(state_path);
    EXPECT_EQ(shared.custom, std::vector<std::string>{"old"});
    ASSERT_EQ(shared.marks.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "dotfiles" / "state.json.x1Y2z3"));
    shared.custom.emplace_back("new");
    save_state(shared);
    queue_mark(shared, "new", 1700000100.5);
    shared.writer->flush();
    EXPECT_EQ(shared.save_trouble->sentence(), std::nullopt);
  }
  for (const auto& link : {state_path, marks_path}) EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dotfiles" / "marks-link.json"));
  EXPECT_EQ(read_file(state_target), R"({"custom":["old","new"],"sent":{}})");
  const auto marks = parse_marks(read_file(marks_target));
  ASSERT_TRUE(marks);
  EXPECT_EQ(marks->size(), 2u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"data", "deeper", "dotfiles", "marks-link.json", "marks.json",
                                             "marks.json", "state.json", "state.json"}));
}
