// The updater's downloads: redirects, size caps, stalls and time limits, and a cut-off body
// continued by Range with If-Range, against a real HTTP server on loopback.
#include "net/fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tools/fake_web_service.h"

namespace {

using namespace std::chrono_literals;
using selvanite::net::fetch;
using selvanite::net::FetchLimits;
using selvanite::testing::FakeWebService;
using selvanite::testing::ScriptedAnswer;

std::string text_of(const selvanite::MemoryFile& body) {
  const auto bytes = body.bytes();
  return bytes ? std::string(bytes->begin(), bytes->end()) : "(unreadable)";
}

ScriptedAnswer file_answer(std::string body) {
  ScriptedAnswer answer;
  answer.body = std::move(body);
  answer.content_type = "application/octet-stream";
  return answer;
}

ScriptedAnswer redirect_to(const std::string& location, int status = 302) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.headers = {{"Location", location}};
  return answer;
}

class FetchTest : public ::testing::Test {
 protected:
  auto get(const std::string& path, FetchLimits limits = {}) {
    return fetch({service.base_url() + path, "application/octet-stream", "test-agent/1", limits});
  }

  FakeWebService service;
};

TEST_F(FetchTest, AnswersTheStatusAndOnlySuccessfulBodies) {
  ScriptedAnswer missing = file_answer("no such release");
  missing.status = 404;
  service.route("/ok", {file_answer("installer bytes")});
  service.route("/missing", {missing});
  ScriptedAnswer empty;
  empty.status = 204;
  service.route("/empty", {empty});

  auto ok = get("/ok");
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(text_of(ok->body), "installer bytes");
  auto not_found = get("/missing");
  ASSERT_TRUE(not_found) << not_found.error().text;
  EXPECT_EQ(not_found->status, 404);
  EXPECT_TRUE(not_found->body.empty());
  auto no_content = get("/empty");
  ASSERT_TRUE(no_content) << no_content.error().text;
  EXPECT_EQ(no_content->status, 204);

  const auto sent = service.requests();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].header("accept"), "application/octet-stream");
  EXPECT_EQ(sent[0].header("user-agent"), "test-agent/1");
  EXPECT_EQ(selvanite::net::reason_phrase(404), "Not Found");
  EXPECT_EQ(selvanite::net::reason_phrase(599), "");
}

TEST_F(FetchTest, FollowsAtMostFiveRedirectsOverHttpOnly) {
  for (int i = 1; i <= 6; ++i) service.route("/hop" + std::to_string(i), {redirect_to("/hop" + std::to_string(i + 1))});
  service.route("/hop7", {file_answer("arrived")});
  service.route("/to-file", {redirect_to("file:///etc/passwd", 301)});

  auto five = get("/hop2");  // hop2 .. hop6 redirect: five hops
  ASSERT_TRUE(five) << five.error().text;
  EXPECT_EQ(text_of(five->body), "arrived");
  auto six = get("/hop1");
  ASSERT_FALSE(six);
  EXPECT_NE(six.error().text.find("redirects"), std::string::npos) << six.error().text;
  EXPECT_FALSE(get("/to-file"));
}

TEST_F(FetchTest, CapsTheBodyByItsAnnouncedLengthAndWhileItStreams) {
  ScriptedAnswer unannounced = file_answer(std::string(64, 'x'));
  unannounced.no_length = true;
  service.route("/announced", {file_answer(std::string(64, 'x'))});
  service.route("/unannounced", {unannounced});
  FetchLimits limits;
  limits.max_body = 63;

  for (const std::string path : {"/announced", "/unannounced"}) {
    auto capped = get(path, limits);
    ASSERT_FALSE(capped) << path;
    EXPECT_EQ(capped.error().text, "the response is larger than 63 bytes") << path;
  }
  limits.max_body = 64;
  for (const std::string path : {"/announced", "/unannounced"}) {
    auto whole = get(path, limits);
    ASSERT_TRUE(whole) << path << ": " << whole.error().text;
    EXPECT_EQ(whole->body.size(), 64u) << path;
  }
}

TEST_F(FetchTest, ContinuesACutOffBodyByRangeWhileTheVersionIsTheSame) {
  const std::string body = "0123456789abcdefghij";
  struct Case {
    std::string name;
    std::vector<ScriptedAnswer> answers;
    int resumes;
    std::string expected;                                                                   // "" for a failure
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> ranges;  // Range, If-Range
  };
  auto cut = [&](std::size_t at, std::string content, std::optional<std::string> etag,
                 std::optional<std::string> modified = std::nullopt) {
    ScriptedAnswer answer = file_answer(std::move(content));
    answer.ranges = true;
    answer.etag = std::move(etag);
    answer.last_modified = std::move(modified);
    if (at != std::string::npos) answer.cut_at = at;
    return answer;
  };
  const auto whole = std::string::npos;
  const std::string date = "Wed, 01 Jan 2025 00:00:00 GMT";
  const std::vector<Case> cases{
      {"strong etag: the rest by range",
       {cut(5, body, "\"v1\""), cut(4, body, "\"v1\""), cut(whole, body, "\"v1\"")},
       3,
       body,
       {{{}, {}}, {"bytes=5-", "\"v1\""}, {"bytes=9-", "\"v1\""}}},
      {"another version meanwhile: starts over",
       {cut(5, body, "\"v1\""), cut(whole, "new body", "\"v2\"")},
       3,
       "new body",
       {{{}, {}}, {"bytes=5-", "\"v1\""}}},
      {"weak etag: Last-Modified guards",
       {cut(5, body, "W/\"v1\"", date), cut(whole, body, "W/\"v1\"", date)},
       3,
       body,
       {{{}, {}}, {"bytes=5-", date}}},
      {"no validator: starts over",
       {cut(5, body, std::nullopt), cut(whole, body, std::nullopt)},
       3,
       body,
       {{{}, {}}, {{}, {}}}},
      {"cut once too often",
       {cut(2, body, "\"v1\""), cut(2, body, "\"v1\"")},
       1,
       "",
       {{{}, {}}, {"bytes=2-", "\"v1\""}}},
      {"no resumes allowed", {cut(5, body, "\"v1\"")}, 0, "", {{{}, {}}}},
  };
  for (const Case& c : cases) {
    service.clear();
    service.route("/installer", c.answers);
    FetchLimits limits;
    limits.max_resumes = c.resumes;
    auto fetched = get("/installer", limits);
    if (c.expected.empty()) {
      EXPECT_FALSE(fetched) << c.name;
    } else {
      ASSERT_TRUE(fetched) << c.name << ": " << fetched.error().text;
      EXPECT_EQ(text_of(fetched->body), c.expected) << c.name;
    }
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), c.ranges.size()) << c.name;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].header("range"), c.ranges[i].first) << c.name << " request " << i;
      EXPECT_EQ(sent[i].header("if-range"), c.ranges[i].second) << c.name << " request " << i;
    }
  }
}

TEST_F(FetchTest, EndsAStalledOrEndlessTransfer) {
  ScriptedAnswer stalled = file_answer(std::string(100, 'x'));
  stalled.stall_at = 10;
  stalled.stall_ms = 30'000;
  service.route("/stalled", {stalled});

  FetchLimits stall;
  stall.stall = 1s;
  auto quiet = get("/stalled", stall);
  ASSERT_FALSE(quiet);
  EXPECT_EQ(quiet.error().text, "no data arrived for 1 s");

  FetchLimits total;
  total.total = 1500ms;
  auto slow = get("/stalled", total);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().text, "the transfer took longer than 1500 ms");
}

}  // namespace
