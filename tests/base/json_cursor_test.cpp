#include "base/json_cursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace selvanite {
namespace {

// How a document is read in a case: one value of the kind, then the end of the document.
enum class Read { skip, scalar, text, u64 };

// What a reading gives: the value shown (skip: "ok"; scalar: as a mismatch names it; text: its
// bytes; u64: its digits), or the whole error text.
std::string outcome(std::string_view document, Read read, int depth_limit = JsonCursor::default_depth_limit) {
  JsonCursor c(document, depth_limit);
  std::string shown;
  auto value = [&]() -> Result<void> {
    switch (read) {
      case Read::skip: shown = "ok"; return c.skip_value();
      case Read::scalar: {
        auto found = c.scalar("a scalar");
        if (!found) return std::unexpected(found.error());
        shown = describe(*found);
        return {};
      }
      case Read::text: {
        auto found = c.text();
        if (!found) return std::unexpected(found.error());
        shown = *found;
        return {};
      }
      case Read::u64: {
        auto found = c.u64();
        if (!found) return std::unexpected(found.error());
        shown = std::to_string(*found);
        return {};
      }
    }
    return {};
  }();
  if (value) value = c.end();
  return value ? shown : value.error().text;
}

struct Case {
  std::string document;
  Read read;
  std::string expected;
};

class JsonCursorReads : public testing::TestWithParam<Case> {};

TEST_P(JsonCursorReads, AsExpected) {
  const Case& c = GetParam();
  EXPECT_EQ(outcome(c.document, c.read), c.expected) << c.document;
}

const std::string deep_nothing = "0." + std::string(400, '0') + "1";
const std::string deep_huge = "1" + std::string(400, '0') + "e-5";

INSTANTIATE_TEST_SUITE_P(
    Values, JsonCursorReads,
    testing::Values(
        // Texts and their escapes.
        Case{R"("a\"b\\c\/\b\f\n\r\t\u00e9\ud83d\ude00")", Read::text, "a\"b\\c/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80"},
        Case{"\"M\xC3\xBCller \xE2\x82\xAC\"", Read::text, "M\xC3\xBCller \xE2\x82\xAC"},
        Case{R"("\u0000x")", Read::text, std::string("\0x", 2)},
        Case{"\"" + std::string(100, 'a') + "\\n" + std::string(13, 'b') + "\"", Read::text,
             std::string(100, 'a') + "\n" + std::string(13, 'b')},
        Case{R"("")", Read::text, ""},
        // Numbers as a mismatch names them.
        Case{"0", Read::scalar, "integer `0`"},
        Case{"18446744073709551615", Read::scalar, "integer `18446744073709551615`"},
        Case{"18446744073709551616", Read::scalar, "floating point `18446744073709551616.0`"},
        Case{"-9223372036854775808", Read::scalar, "integer `-9223372036854775808`"},
        Case{"-9223372036854775809", Read::scalar, "floating point `-9223372036854775808.0`"},
        Case{"-0", Read::scalar, "floating point `-0.0`"}, Case{"2.5", Read::scalar, "floating point `2.5`"},
        Case{"1E2", Read::scalar, "floating point `100.0`"}, Case{"1e-400", Read::scalar, "floating point `0.0`"},
        Case{"-1e-400", Read::scalar, "floating point `-0.0`"},
        Case{deep_nothing, Read::scalar, "floating point `0.0`"},
        Case{"\"a\\n\\u0001\"", Read::scalar, "string \"a\\n\\u{1}\""},
        Case{" false ", Read::scalar, "boolean `false`"}, Case{"null", Read::scalar, "null"},
        // Whole numbers.
        Case{"18446744073709551615", Read::u64, "18446744073709551615"}, Case{"0", Read::u64, "0"},
        Case{"-1", Read::u64, "invalid value: integer `-1`, expected u64 at line 1 column 2"},
        Case{"-0", Read::u64, "invalid type: floating point `-0.0`, expected u64 at line 1 column 2"},
        Case{"1.0", Read::u64, "invalid type: floating point `1.0`, expected u64 at line 1 column 3"},
        Case{"1e2", Read::u64, "invalid type: floating point `100.0`, expected u64 at line 1 column 3"},
        Case{"18446744073709551616", Read::u64,
             "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 20"},
        Case{R"("1")", Read::u64, "invalid type: string \"1\", expected u64 at line 1 column 3"},
        Case{"true", Read::u64, "invalid type: boolean `true`, expected u64 at line 1 column 4"},
        Case{"{}", Read::u64, "invalid type: map, expected u64 at line 1 column 0"},
        Case{"[1]", Read::text, "invalid type: sequence, expected a string at line 1 column 0"},
        Case{"5", Read::text, "invalid type: integer `5`, expected a string at line 1 column 1"},
        Case{"", Read::text, "EOF while parsing a value at line 1 column 0"},
        // Skipped values of every kind, and the errors in them, placed by line and column.
        Case{R"( {"a":[1,-2.5e3,true,false,null,"s\n",{},[]],"":{"b":{}}} )", Read::skip, "ok"},
        Case{"[1e400]", Read::skip, "number out of range at line 1 column 6"},
        Case{"[" + deep_huge + "]", Read::skip, "number out of range at line 1 column 405"},
        Case{"[1,]", Read::skip, "trailing comma at line 1 column 4"},
        Case{"[1 2]", Read::skip, "expected `,` or `]` at line 1 column 4"},
        Case{"[1", Read::skip, "EOF while parsing a list at line 1 column 2"},
        Case{R"({"a" 1})", Read::skip, "expected `:` at line 1 column 6"},
        Case{R"({1:2})", Read::skip, "key must be a string at line 1 column 2"},
        Case{R"({"a":1,})", Read::skip, "trailing comma at line 1 column 8"},
        Case{R"({"a":1 "b":2})", Read::skip, "expected `,` or `}` at line 1 column 8"},
        Case{R"({"a":1)", Read::skip, "EOF while parsing an object at line 1 column 6"},
        Case{"[]\n x", Read::skip, "trailing characters at line 2 column 2"},
        Case{"\n\n  [tru]", Read::skip, "expected ident at line 3 column 7"},
        Case{"[\n\"a\tb\"]", Read::skip,
             "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 3"},
        Case{R"(["a\x"])", Read::skip, "invalid escape at line 1 column 5"},
        Case{R"(["\u00g0"])", Read::skip, "invalid escape at line 1 column 7"},
        Case{R"(["\ud800"])", Read::skip, "lone leading surrogate in hex escape at line 1 column 8"},
        Case{R"(["\udc00"])", Read::skip, "lone leading surrogate in hex escape at line 1 column 8"},
        Case{R"(["\ud800\u0041"])", Read::skip, "lone leading surrogate in hex escape at line 1 column 14"},
        Case{"[\"\xC3\"]", Read::skip, "invalid unicode code point at line 1 column 4"},
        Case{"{\"\xC3\\u00a9\":1}", Read::skip, "invalid unicode code point at line 1 column 10"},
        Case{"[\"\\u00e9\xA9\"]", Read::skip, "invalid unicode code point at line 1 column 10"},
        Case{R"(["ab)", Read::skip, "EOF while parsing a string at line 1 column 4"},
        Case{"01", Read::skip, "invalid number at line 1 column 2"},
        Case{"1.", Read::skip, "EOF while parsing a value at line 1 column 2"},
        Case{"1.x", Read::skip, "invalid number at line 1 column 3"},
        Case{"1e", Read::skip, "invalid number at line 1 column 2"},
        Case{"-", Read::skip, "EOF while parsing a value at line 1 column 1"},
        Case{"-a", Read::skip, "invalid number at line 1 column 2"},
        Case{"x", Read::skip, "expected value at line 1 column 1"},
        Case{"\xEF\xBB\xBF[]", Read::skip, "expected value at line 1 column 1"},
        Case{"", Read::skip, "EOF while parsing a value at line 1 column 0"}));

// Skipping a scalar reads it exactly as far, with the same errors, as reading it does.
TEST(JsonCursor, SkippingAScalarChecksWhatReadingChecks) {
  const std::string documents[] = {"0",           "-0",    "1e400", "1e-400",  "01",          "1.",       "-",
                                   "tru",         "nul",   "\"a",   "\"\\q\"", "\"\\ud800\"", "\"\xFF\"", "\"\"",
                                   "\"\\u0000\"", "2.5e3", "x",     "1 2",     "\"a\" \"b\""};
  for (const auto& document : documents) {
    const std::string read = outcome(document, Read::scalar);
    const std::string skipped = outcome(document, Read::skip);
    if (skipped == "ok") {
      EXPECT_EQ(read.find(" at line "), std::string::npos) << document << ": " << read;
    } else {
      EXPECT_EQ(skipped, read) << document;
    }
  }
}

std::string nested(std::size_t depth, bool objects) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "{\"k\":" : "[";
  text += "0";
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "}" : "]";
  return text;
}

TEST(JsonCursor, NestingStopsAtItsLimit) {
  EXPECT_EQ(outcome(nested(127, false), Read::skip), "ok");
  EXPECT_EQ(outcome(nested(128, false), Read::skip), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(outcome(nested(128, true), Read::skip), "recursion limit exceeded at line 1 column 636");
  EXPECT_EQ(outcome(nested(3, false), Read::skip, 3), "recursion limit exceeded at line 1 column 3");
  // Without a limit, skipping does not recurse: a million levels need no deep stack.
  EXPECT_EQ(outcome(nested(1'000'000, false), Read::skip, JsonCursor::no_depth_limit), "ok");
  EXPECT_EQ(outcome(nested(1'000'000, true), Read::skip, JsonCursor::no_depth_limit), "ok");
}

TEST(JsonCursor, MembersAndElementsAreReadInOrder) {
  JsonCursor c(R"({"b":[1,2],"skip":{"x":[{}]},"a":[],"b":[3]})");
  std::vector<std::pair<std::string, std::vector<std::uint64_t>>> read;
  auto done = c.members("a map", [&](std::string&& name) -> Result<void> {
    if (name == "skip") return c.skip_value();
    auto& numbers = read.emplace_back(std::move(name), std::vector<std::uint64_t>{}).second;
    return c.elements("a sequence", [&]() -> Result<void> {
      auto n = c.u64();
      if (!n) return std::unexpected(n.error());
      numbers.push_back(*n);
      return {};
    });
  });
  ASSERT_TRUE(done) << done.error().text;
  EXPECT_TRUE(c.end());
  const std::vector<std::pair<std::string, std::vector<std::uint64_t>>> expected = {
      {"b", {1, 2}}, {"a", {}}, {"b", {3}}};
  EXPECT_EQ(read, expected);
}

TEST(JsonCursor, AMismatchOrAReaderErrorStopsTheWalk) {
  struct Walk {
    std::string document;
    std::string expected;
  };
  const Walk walks[] = {
      {"5", "invalid type: integer `5`, expected a map at line 1 column 1"},
      {"[1]", "invalid type: sequence, expected a map at line 1 column 0"},
      {R"({"a":1,"stop":2,"c":3})", "stopped at line 1 column 15"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
  };
  for (const auto& walk : walks) {
    JsonCursor c(walk.document);
    std::vector<std::string> names;
    auto done = c.members("a map", [&](std::string&& name) -> Result<void> {
      names.push_back(name);
      if (name == "stop") {
        (void)c.skip_value();
        return std::unexpected(c.error("stopped"));
      }
      return c.skip_value();
    });
    ASSERT_FALSE(done) << walk.document;
    EXPECT_EQ(done.error().text, walk.expected);
    if (walk.expected.starts_with("stopped")) {
      EXPECT_EQ(names, (std::vector<std::string>{"a", "stop"}));
    }
  }
  JsonCursor c("{}");
  auto done = c.elements("a list", [] { return Result<void>{}; });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, "invalid type: map, expected a list at line 1 column 0");
}

}  // namespace
}  // namespace selvanite
