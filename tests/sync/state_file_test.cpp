#include "sync/state_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <random>

#include "saved_oracle.h"
#include "temp_dir.h"

using namespace selvanite::sync;
using selvanite::testing::read_file;
using selvanite::testing::TempDir;
using selvanite::testing::write_file;

namespace {

const std::string garbage = "\xEF\xBB\xBF{\"custom\":[\"precious\"],\"sent\":{}}";

struct Expected {
  std::vector<std::string> custom;
  std::map<std::string, FileStamp> sent;
};

struct ReadCase {
  const char* name;
  std::string bytes;
  std::optional<Expected> expected;  // none: the empty state
};

std::map<std::string, FileStamp> ordered(const SentFiles& sent) { return {sent.begin(), sent.end()}; }

const std::vector<ReadCase>& read_cases() {
  static const std::vector<ReadCase> cases = {
      {"object form", R"({"custom":["D:\\HH"],"sent":{"D:\\HH\\a.txt":[1234,1700000000]}})",
       Expected{{"D:\\HH"}, {{"D:\\HH\\a.txt", {1234, 1700000000}}}}},
      {"members in any order, extra skipped", R"({"sent":{},"custom":[],"extra":[1,2]})", Expected{}},
      {"array form", R"([["D:\\HH"],{}])", Expected{{"D:\\HH"}, {}}},
      {"later duplicate path wins", R"({"custom":[],"sent":{"a":[1,2],"b":[5,6],"a":[3,4]}})",
       Expected{{}, {{"a", {3, 4}}, {"b", {5, 6}}}}},
      {"whitespace between tokens", " \t\r\n{ \"custom\" : [ \"x\" ] ,\n\"sent\" : { } }\r\n", Expected{{"x"}, {}}},
      {"extra members of every kind",
       R"({"x":{"custom":1,"sent":[]},"custom":["a"],"y":null,"Custom":5,"sent":{"p":[0,18446744073709551615]},"z":[[{}],"s",-1.5e3,true]})",
       Expected{{"a"}, {{"p", {0, 18446744073709551615ULL}}}}},
      {"escapes decoded", R"({"custom":["a\"b\\c\u00e9\n\/"],"sent":{}})", Expected{{"a\"b\\c\xC3\xA9\n/"}, {}}},
      {"duplicate folders kept", R"({"custom":["a","a"],"sent":{}})", Expected{{"a", "a"}, {}}},
      {"non-ASCII text", "{\"custom\":[\"C:\\\\M\xC3\xBCller\"],\"sent\":{}}", Expected{{"C:\\M\xC3\xBCller"}, {}}},
      {"escaped NUL kept", R"({"custom":["a\u0000b"],"sent":{"\u0000":[1,2]}})",
       Expected{{std::string("a\0b", 3)}, {{std::string(1, '\0'), {1, 2}}}}},
      {"tiny number in a skipped member", R"({"x":[1e-400,-0.0],"custom":[],"sent":{}})", Expected{}},
      {"deeply nested skipped member",
       "{\"x\":" + std::string(10000, '[') + std::string(10000, ']') + ",\"custom\":[],\"sent\":{}}", Expected{}},

      {"empty file", "", std::nullopt},
      {"only whitespace", " \n", std::nullopt},
      {"sent missing", R"({"custom":[]})", std::nullopt},
      {"custom missing", R"({"sent":{}})", std::nullopt},
      {"custom twice", R"({"custom":[],"custom":[],"sent":{}})", std::nullopt},
      {"sent twice", R"({"custom":[],"sent":{},"sent":{}})", std::nullopt},
      {"array of three", R"([["D:\\HH"],{},1])", std::nullopt},
      {"array of one", R"([["a"]])", std::nullopt},
      {"empty array", "[]", std::nullopt},
      {"array in the wrong order", "[{},[]]", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{\"custom\":[],\"sent\":{}}", std::nullopt},
      {"invalid UTF-8 in a folder", "{\"custom\":[\"\xFF\"],\"sent\":{}}", std::nullopt},
      {"invalid UTF-8 in a skipped member", "{\"custom\":[],\"sent\":{},\"x\":\"\xC3\"}", std::nullopt},
      {"text after the value", R"({"custom":[],"sent":{}} x)", std::nullopt},
      {"second value", R"({"custom":[],"sent":{}}{})", std::nullopt},
      {"NUL after the value", std::string("{\"custom\":[],\"sent\":{}}\0", 24), std::nullopt},
      {"three numbers", R"({"custom":[],"sent":{"a":[1,2,3]}})", std::nullopt},
      {"one number", R"({"custom":[],"sent":{"a":[1]}})", std::nullopt},
      {"negative", R"({"custom":[],"sent":{"a":[-1,2]}})", std::nullopt},
      {"minus zero", R"({"custom":[],"sent":{"a":[-0,2]}})", std::nullopt},
      {"fraction", R"({"custom":[],"sent":{"a":[1.5,2]}})", std::nullopt},
      {"whole fraction", R"({"custom":[],"sent":{"a":[1.0,2]}})", std::nullopt},
      {"exponent", R"({"custom":[],"sent":{"a":[1e2,2]}})", std::nullopt},
      {"above 2^64-1", R"({"custom":[],"sent":{"a":[18446744073709551616,2]}})", std::nullopt},
      {"leading zero", R"({"custom":[],"sent":{"a":[01,2]}})", std::nullopt},
      {"number as text", R"({"custom":[],"sent":{"a":["1",2]}})", std::nullopt},
      {"null stamp", R"({"custom":[],"sent":{"a":null}})", std::nullopt},
      {"null in a stamp", R"({"custom":[],"sent":{"a":[1,null]}})", std::nullopt},
      {"sent an array", R"({"custom":[],"sent":[]})", std::nullopt},
      {"custom a text", R"({"custom":"a","sent":{}})", std::nullopt},
      {"custom with a number", R"({"custom":[1],"sent":{}})", std::nullopt},
      {"custom with an array", R"({"custom":[["a"]],"sent":{}})", std::nullopt},
      {"custom null", R"({"custom":null,"sent":{}})", std::nullopt},
      {"comment", R"({"custom":[],/*c*/"sent":{}})", std::nullopt},
      {"trailing comma in object", R"({"custom":[],"sent":{},})", std::nullopt},
      {"trailing comma in list", R"({"custom":["a",],"sent":{}})", std::nullopt},
      {"single quotes", "{'custom':[],'sent':{}}", std::nullopt},
      {"top-level null", "null", std::nullopt},
      {"top-level text", "\"x\"", std::nullopt},
      {"truncated", R"({"custom":["a"],"sent":{"p":[1,2])", std::nullopt},
      {"raw control character in text", "{\"custom\":[\"a\tb\"],\"sent\":{}}", std::nullopt},
      {"lone surrogate escape", R"({"custom":["\ud800"],"sent":{}})", std::nullopt},
      {"form feed as whitespace", "{\"custom\":[],\f\"sent\":{}}", std::nullopt},
      {"number beyond a double in a skipped member", R"({"x":1e400,"custom":[],"sent":{}})", std::nullopt},
  };
  return cases;
}

}  // namespace

TEST(StateFile, StrictReading) {
  for (const auto& c : read_cases()) {
    SCOPED_TRACE(c.name);
    const auto saved = parse_saved(c.bytes);
    ASSERT_EQ(saved.has_value(), c.expected.has_value());
    EXPECT_EQ(selvanite::testing::library_reading(c.bytes).has_value(), c.expected.has_value());
    if (!saved) continue;
    EXPECT_EQ(saved->custom, c.expected->custom);
    EXPECT_EQ(ordered(saved->sent), c.expected->sent);
  }
}

TEST(StateFile, ReadingAFileLeavesItUntouched) {
  TempDir dir;
  const auto path = dir.path() / "state.json";
  {
    const auto read = read_state_file(path);
    EXPECT_FALSE(read.unreadable);
    EXPECT_TRUE(read.saved.custom.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  for (const auto& c : read_cases()) {
    SCOPED_TRACE(c.name);
    write_file(path, c.bytes);
    const auto read = read_state_file(path);
    EXPECT_EQ(read.unreadable, !c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(read.saved.custom, c.expected->custom);
    } else {
      EXPECT_TRUE(read.saved.custom.empty() && read.saved.sent.empty());
    }
    EXPECT_EQ(read_file(path), c.bytes);
  }
}

TEST(StateFile, CompactForm) {
  struct Case {
    std::vector<std::string> custom;
    std::vector<std::pair<std::string, FileStamp>> sent;  // at most one: the order is free
    std::string json;
  };
  const Case cases[] = {
      {{}, {}, R"({"custom":[],"sent":{}})"},
      {{"D:\\HH"},
       {{"D:\\HH\\a.txt", {1234, 1700000000}}},
       R"({"custom":["D:\\HH"],"sent":{"D:\\HH\\a.txt":[1234,1700000000]}})"},
      {{"a", "b"},
       {{"p", {0, 18446744073709551615ULL}}},
       R"({"custom":["a","b"],"sent":{"p":[0,18446744073709551615]}})"},
      {{std::string("q\"b\\s\b\f\n\r\t\x01\x1f\x7f/\xC3\xA9", 16)},
       {},
       "{\"custom\":[\"q\\\"b\\\\s\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/\xC3\xA9\"],\"sent\":{}}"},
      {{"bad\xFFtext"}, {}, "{\"custom\":[\"bad\xEF\xBF\xBDtext\"],\"sent\":{}}"},
      {{std::string("M\xC3\xBC\0ller", 8)}, {}, "{\"custom\":[\"M\xC3\xBC\\u0000ller\"],\"sent\":{}}"},
  };
  for (const auto& c : cases) {
    SentFiles sent(c.sent.begin(), c.sent.end());
    EXPECT_EQ(saved_json(c.custom, sent), c.json);
  }
}

TEST(StateFile, WrittenFormReadsBack) {
  SentFiles sent;
  for (int i = 0; i < 500; ++i) {
    sent["/home/p/hh/" + std::to_string(i) + "\n\"x\".txt"] = {static_cast<std::uint64_t>(i) * 7,
                                                               1700000000ULL + static_cast<std::uint64_t>(i)};
  }
  const std::vector<std::string> custom = {"/a", "C:\\b", "tab\there"};
  const auto saved = parse_saved(saved_json(custom, sent));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->custom, custom);
  EXPECT_EQ(saved->sent, sent);
}

TEST(SaveState, ReplacesTheFileWholeWithMode0600) {
  TempDir dir;
  Shared shared;
  shared.state_path = dir.path() / "data" / "app.tavelrune.tracker" / "state.json";
  shared.custom = {"D:\\HH"};
  shared.sent["D:\\HH\\a.txt"] = {1234, 1700000000};
  for (int round = 0; round < 2; ++round) {
    save_state(shared);
    EXPECT_EQ(read_file(shared.state_path), R"({"custom":["D:\\HH"],"sent":{"D:\\HH\\a.txt":[1234,1700000000]}})");
    struct stat info {};
    ASSERT_EQ(::stat(shared.state_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shared.state_path.parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"state.json"});
    shared.custom.clear();
    shared.custom.push_back("D:\\HH");
  }
}

TEST(SaveState, AFailedWriteIsLoggedAndChangesNothing) {
  TempDir dir;
  write_file(dir.path() / "blocker", "not a folder");
  Shared shared;
  shared.state_path = dir.path() / "blocker" / "state.json";
  shared.custom = {"a"};
  testing::internal::CaptureStderr();
  save_state(shared);
  const std::string log = testing::internal::GetCapturedStderr();
  const std::string prefix = "[selvanite] state not saved to " + shared.state_path.string() + " | Error: ";
  EXPECT_EQ(log.substr(0, prefix.size()), prefix);
  EXPECT_EQ(log.back(), '\n');
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_EQ(shared.custom, std::vector<std::string>{"a"});
  EXPECT_EQ(read_file(dir.path() / "blocker"), "not a folder");
}

TEST(SaveState, AnUnreadableFileIsMovedAsideOnceBeforeTheFirstSave) {
  TempDir dir;
  const auto path = dir.path() / "state.json";
  write_file(path, garbage);
  const auto read = read_state_file(path);
  ASSERT_TRUE(read.unreadable);
  Shared shared;
  shared.state_path = path;
  shared.keep_unreadable_file = read.unreadable;
  EXPECT_EQ(read_file(path), garbage);  // nothing lost until a good save

  shared.custom = {"new"};
  testing::internal::CaptureStderr();
  save_state(shared);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[selvanite] the unreadable state file " + path.string() + " was kept as " + path.string() + ".bad\n");
  EXPECT_EQ(read_file(dir.path() / "state.json.bad"), garbage);
  EXPECT_EQ(read_file(path), R"({"custom":["new"],"sent":{}})");
  EXPECT_FALSE(shared.keep_unreadable_file);

  save_state(shared);  // later saves keep nothing more aside
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "state.json.bad.1"));
}

TEST(SaveState, NothingIsWrittenWhileTheUnreadableFileCannotBeMovedAside) {
  TempDir dir;
  const auto path = dir.path() / "state.json";
  write_file(path, garbage);
  for (int n = 0; n < 1000; ++n) {  // every name it could take is taken
    write_file(dir.path() / (n == 0 ? std::string("state.json.bad") : "state.json.bad." + std::to_string(n)), "x");
  }
  Shared shared;
  shared.state_path = path;
  shared.keep_unreadable_file = true;
  shared.custom = {"new"};
  testing::internal::CaptureStderr();
  save_state(shared);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[selvanite] state not saved to " + path.string() +
                " | Error: the unreadable file could not be kept aside: no free name to keep it under\n");
  EXPECT_EQ(read_file(path), garbage);
  EXPECT_TRUE(shared.keep_unreadable_file);  // owed to the next save

  std::filesystem::remove(dir.path() / "state.json.bad.7");
  save_state(shared);
  EXPECT_EQ(read_file(dir.path() / "state.json.bad.7"), garbage);
  EXPECT_EQ(read_file(path), R"({"custom":["new"],"sent":{}})");
}

TEST(StateFile, StrictReaderAgreesWithTheJsonLibraryOnMutatedFiles) {
  const std::string seeds[] = {
      R"({"custom":["D:\\HH","/x"],"sent":{"a":[1,2],"b\u00e9":[18446744073709551615,0]}})",
      R"([["a"],{"p":[0,7],"p":[3,4]}])",
      R"({"x":{"y":[1,-2.5e3,true,false,null,"s\n"]},"sent":{},"custom":[],"z":[[],{}]})",
      " {\"custom\" : [ \"\\ud83d\\ude00\" ] , \"sent\" : { \"k\" : [ 10 , 20 ] } } \n",
  };
  const char alphabet[] = "{}[],:\"\\019-.eE +\ntnfaulrsx/\xC3\xA9";
  std::mt19937 random(20240101);
  auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = seeds[pick(std::size(seeds))];
    const std::size_t edits = 1 + pick(3);
    for (std::size_t e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = pick(text.size());
      const char c = alphabet[pick(sizeof alphabet - 1)];
      switch (pick(4)) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        case 2: text[at] = c; break;
        default: text.insert(at, text.substr(at, 1 + pick(6))); break;
      }
    }
    const auto ours = parse_saved(text);
    const auto library = selvanite::testing::library_reading(text);
    ASSERT_EQ(ours.has_value(), library.has_value()) << text;
    if (ours) {
      ++accepted;
      EXPECT_EQ(ours->custom, library->custom) << text;
      EXPECT_EQ(ours->sent, library->sent) << text;
    }
  }
  EXPECT_GT(accepted, 500);  // the mutations also produce many valid files
}
