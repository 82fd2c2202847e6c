#include "gtk/parked_replies.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/command.h"

namespace {

using shell::Reply;
using shell::gtk::deliverable;
using shell::gtk::ParkedReplies;
using Json = nlohmann::json;

TEST(Responder, ATextApartMakesTheSameWholeAnswer) {
  std::string whole;
  shell::Responder responder([&whole](bool ok, std::string text) {
    EXPECT_TRUE(ok);
    whole = std::move(text);
  });
  responder.answer_with_text(R"({"status":200,"content_type":""})", "body", std::string("a\"\0\xC3\xA9", 5));
  EXPECT_EQ(whole, R"({"status":200,"content_type":"","body":"a\"\u0000)"
                   "\xC3\xA9"
                   R"("})");
  EXPECT_EQ((Reply{true, "{}", Reply::Text{"x", "y"}}.whole()), R"({"x":"y"})");
}

TEST(Deliverable, LargeAnswersWaitToBeReadOnceByTheirPage) {
  ParkedReplies parked;
  const int page = 0, other_page = 0;
  const std::string big(ParkedReplies::threshold, 'b');

  // Small: the envelope itself, a text apart merged into it.
  EXPECT_EQ(deliverable(parked, &page, Reply{true, "[1]", std::nullopt}), R"({"ok":true,"value":[1]})");
  EXPECT_EQ(deliverable(parked, &page, Reply{false, R"("no")", std::nullopt}), R"({"ok":false,"value":"no"})");
  EXPECT_EQ(deliverable(parked, &page, Reply{true, R"({"status":204})", Reply::Text{"body", ""}}),
            R"({"ok":true,"value":{"status":204,"body":""}})");
  EXPECT_EQ(parked.size(), 0u);

  // A large text apart: a note with the rest of the answer; the text is read once, by its page.
  const Json apart =
      Json::parse(deliverable(parked, &page, Reply{true, R"({"status":200})", Reply::Text{"body", big}}));
  EXPECT_EQ(apart["member"], "body");
  EXPECT_EQ(apart["ok"], true);
  EXPECT_EQ(apart["value"], Json::parse(R"({"status":200})"));
  const std::string name = apart["parked"];
  EXPECT_EQ(name.size(), 32u);
  EXPECT_FALSE(parked.take(name, &other_page));
  EXPECT_EQ(parked.take(name, &page), big);
  EXPECT_FALSE(parked.take(name, &page));

  // A large answer without a text apart waits whole.
  const Json whole = Json::parse(deliverable(parked, &page, Reply{true, Json(big).dump(), std::nullopt}));
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(parked.take(whole["parked"].get<std::string>(), &page), R"({"ok":true,"value":")" + big + "\"}");
}

// Read in slices by its page: a shorter slice is the last and the answer goes with it; an exact
// multiple ends with an empty slice.
TEST(ParkedReplies, ReadSliceBySlice) {
  struct Case {
    std::string text;
    std::vector<std::string> slices;
  };
  const Case cases[] = {
      {"abcdefgh", {"abc", "def", "gh"}},
      {"abcdef", {"abc", "def", ""}},
      {"ab", {"ab"}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ParkedReplies parked;
    const int page = 0, other_page = 0;
    const auto name = parked.park(c.text, &page);
    ASSERT_TRUE(name);
    EXPECT_FALSE(parked.take_slice(*name, &other_page, 0, 3));
    std::size_t from = 0;
    for (const std::string& slice : c.slices) {
      EXPECT_EQ(parked.take_slice(*name, &page, from, 3), slice) << from;
      from += 3;
    }
    EXPECT_EQ(parked.size(), 0u);
    EXPECT_FALSE(parked.take_slice(*name, &page, 0, 3));
  }
  // A slice past the end is none, and leaves the answer for its page.
  ParkedReplies parked;
  const int page = 0;
  const auto name = parked.park("abc", &page);
  ASSERT_TRUE(name);
  EXPECT_FALSE(parked.take_slice(*name, &page, 4, 3));
  EXPECT_EQ(parked.take(*name, &page), "abc");
}

TEST(ParkedReplies, AnAnswerNobodyReadsIsDropped) {
  ParkedReplies parked;
  const int page = 0;
  const auto start = ParkedReplies::Clock::time_point{};
  const auto first = parked.park("first", &page, start);
  ASSERT_TRUE(first);
  const auto second = parked.park("second", &page, start + ParkedReplies::kept_for);
  ASSERT_TRUE(second);
  EXPECT_EQ(parked.size(), 2u);
  const auto third = parked.park("third", &page, start + ParkedReplies::kept_for + std::chrono::seconds(1));
  ASSERT_TRUE(third);
  EXPECT_FALSE(parked.take(*first, &page));
  EXPECT_EQ(parked.take(*second, &page), "second");
  EXPECT_NE(*first, *second);
}

// An answer whose page went away is dropped when its time is up, by the owner's timer, with no
// other answer parked meanwhile; reading a slice gives it another minute.
TEST(ParkedReplies, AnAnswerNobodyReadsIsDroppedOnTime) {
  using std::chrono::seconds;
  using Time = ParkedReplies::Clock::time_point;
  std::vector<Time> asked;  // the times the timer was asked for
  ParkedReplies parked([&asked](Time due) { asked.push_back(due); });
  const int page = 0;
  const Time start{};
  const auto minute = ParkedReplies::kept_for + seconds(1);  // past the minute

  const auto first = parked.park(std::string(ParkedReplies::threshold, 'a'), &page, start);
  ASSERT_TRUE(first);
  const auto second = parked.park("second", &page, start + seconds(10));
  ASSERT_TRUE(second);
  EXPECT_EQ(asked, std::vector<Time>{start + minute});  // one timer for both

  parked.drop_expired(start + minute);
  EXPECT_EQ(parked.size(), 1u);
  EXPECT_FALSE(parked.take(*first, &page));
  EXPECT_EQ(asked.back(), start + seconds(10) + minute);  // the second's turn

  // A slice read meanwhile keeps an answer: the timer comes again for its new time.
  const auto third = parked.park("abcdef", &page, start + seconds(20));
  ASSERT_TRUE(third);
  EXPECT_EQ(parked.take_slice(*third, &page, 0, 3, start + seconds(65)), "abc");
  parked.drop_expired(start + seconds(10) + minute);
  EXPECT_EQ(parked.size(), 1u);
  EXPECT_EQ(asked.back(), start + seconds(65) + minute);
  parked.drop_expired(start + seconds(65) + minute);
  EXPECT_EQ(parked.size(), 0u);
  EXPECT_EQ(asked.size(), 3u) << "nothing left, no timer";

  // The next answer parked asks for the timer again.
  ASSERT_TRUE(parked.park("fourth", &page, start + seconds(200)));
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked.back(), start + seconds(200) + minute);
}

}  // namespace
