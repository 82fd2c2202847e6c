#include "hud/hud_reply.h"

#include <gtest/gtest.h>

namespace selvanite::hud {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

// An array nested `levels` deep.
std::string nested(std::size_t levels) { return repeated("[", levels) + repeated("]", levels); }

// A reply of one table for "a" holding `value`.
std::string table_holding(const std::string& value) { return R"({"tables":[{"path":"a","v":)" + value + "}]}"; }

const std::vector<std::string> asked{"a", "b"};

TEST(HudReply, WhatIsReadAndWhatIsLeft) {
  struct Case {
    const char* what;
    std::string text;
    std::map<std::string, Json> tables;
  };
  const Case cases[] = {
      {"the first table of each label asked for",
       R"( {"tables":[7,[{"path":"a"}],{"path":1},{"path":"a","n":1},{"path":"a","n":2},{"path":"zz","n":3},
           {"n":4,"path":"b","seats":[{"name":"V","stats":{"vpip":[1.5,-2,3e2]}}],"x":null,"y":true}]} )",
       {{"a", Json::parse(R"({"path":"a","n":1})")},
        {"b", Json::parse(
                  R"({"n":4,"path":"b","seats":[{"name":"V","stats":{"vpip":[1.5,-2,300.0]}}],"x":null,"y":true})")}}},
      {"a later member \"tables\" stands for the earlier",
       R"({"tables":[{"path":"a","n":1}],"other":{"tables":[{"path":"b"}]},"tables":[{"path":"b","n":2}]})",
       {{"b", Json::parse(R"({"path":"b","n":2})")}}},
      {"a last member \"tables\" that is no array answers nothing", R"({"tables":[{"path":"a"}],"tables":{}})", {}},
      {"no object", R"([{"path":"a"}])", {}},
      {"no \"tables\"", R"({"table":[{"path":"a"}]})", {}},
      {"a duplicate member of a table: the last",
       R"({"tables":[{"path":"a","n":1,"n":2}]})",
       {{"a", Json::parse(R"({"path":"a","n":2})")}}},
      {"512 levels deep in all",
       table_holding(nested(509)),
       {{"a", Json::parse(table_holding(nested(509)))["tables"][0]}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = read_hud_reply(c.text, asked);
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(*read, c.tables);
  }
}

TEST(HudReply, RefusedReplies) {
  EXPECT_EQ(max_reply_bytes, 64u << 20);
  const std::string deep_error = "the reply is refused: nested deeper than 512 levels";
  constexpr std::size_t tree_bytes = 1 << 20;
  const std::string memory_error = "the reply is refused: its tables would take more than 1048576 bytes in memory";
  // Some 64 bytes of tree for each "{}," of text: over the bound with 20,000 of them.
  const std::string many_objects = "[" + repeated("{},", 20'000) + "{}]";
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"513 levels deep", table_holding(nested(510)), deep_error},
      {"100,000 levels deep in a table", table_holding(nested(100'000)), deep_error},
      {"100,000 levels deep in a seat", table_holding(R"([{"name":"V","x":)" + nested(100'000) + "}]"), deep_error},
      {"100,000 levels deep outside the tables", R"({"x":)" + nested(100'000) + R"(,"tables":[]})", deep_error},
      {"100,000 levels deep in an element not asked for", R"({"tables":[{"path":"zz","x":)" + nested(100'000) + "}]}",
       deep_error},
      {"a table too large to hold", table_holding(many_objects), memory_error},
      {"not JSON", "not json",
       "parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'no'"},
      {"two values", R"({"tables":[]} {})",
       "parse error at line 1, column 15: syntax error while parsing value - unexpected '{'; expected end of input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = read_hud_reply(c.text, asked, tree_bytes);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, c.error);
  }
  // What is not built costs nothing: the same objects beside the tables are read and let go.
  const auto beside = read_hud_reply(R"({"x":)" + many_objects + R"(,"tables":[{"path":"a"}]})", asked, tree_bytes);
  ASSERT_TRUE(beside) << beside.error().text;
  EXPECT_EQ(beside->size(), 1u);
}

}  // namespace
}  // namespace selvanite::hud
