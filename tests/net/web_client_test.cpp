// The HTTP client against the loopback stand-in of the web service: the blocking call and the
// transfer thread follow the same rules.
#include "net/web_client.h"

#include <gtest/gtest.h>

#include <future>

#include "net/transfers.h"
#include "tools/fake_web_service.h"

using namespace selvanite::net;
using selvanite::testing::FakeWebService;
using selvanite::testing::ScriptedAnswer;

namespace {

// The same request both ways: blocking, and on the transfer thread.
Outcome send_both_ways(const WebRequest& request, bool on_transfer_thread) {
  if (!on_transfer_thread) return send_request(request);
  std::promise<Outcome> done;
  auto outcome = done.get_future();
  start_transfer(request, nullptr, [&done](Outcome result) { done.set_value(std::move(result)); });
  return outcome.get();
}

class WebClient : public ::testing::TestWithParam<bool> {
 protected:
  WebRequest get(std::string path) const {
    WebRequest request;
    request.method = "GET";
    request.url = service.base_url() + path;
    return request;
  }
  FakeWebService service;
};

}  // namespace

TEST_P(WebClient, ALimitRefusesLongerBodiesAnnouncedOrNot) {
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    bool too_large;
  };
  ScriptedAnswer at_limit;
  at_limit.fill = 1000;
  ScriptedAnswer over;
  over.fill = 1001;
  ScriptedAnswer over_unsized = over;
  over_unsized.no_length = true;
  ScriptedAnswer at_limit_unsized = at_limit;
  at_limit_unsized.no_length = true;
  ScriptedAnswer announced;  // refused from its header alone
  announced.body = "x";
  announced.announce = 1u << 30;
  const Case cases[] = {
      {"at the limit", at_limit, false},
      {"one byte over", over, true},
      {"at the limit, without a length", at_limit_unsized, false},
      {"over, without a length", over_unsized, true},
      {"announced over", announced, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.script({c.answer});
    WebRequest request = get("/big");
    request.max_body = 1000;
    const Outcome outcome = send_both_ways(request, GetParam());
    ASSERT_EQ(outcome.has_value(), !c.too_large) << (outcome ? "" : outcome.error().text);
    if (outcome) {
      EXPECT_EQ(outcome->body, std::string(1000, 'x'));
    } else {
      EXPECT_TRUE(outcome.error().too_large);
      EXPECT_TRUE(outcome.error().answered);
      EXPECT_EQ(outcome.error().text, "the response body is larger than 1000 bytes");
    }
  }
}

TEST_P(WebClient, ContentTypesAsTheyAre) {
  struct Case {
    const char* name;
    std::optional<std::string> sent;      // with a body
    std::optional<std::string> received;  // by the service
    std::optional<std::string> answered;  // in the response
    std::optional<std::string> read;      // by the client
  };
  const Case cases[] = {
      {"a type each way", "text/plain", "text/plain", "text/html", "text/html"},
      {"empty each way", "", "", "", ""},
      {"none each way", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    ScriptedAnswer answer;
    answer.body = "ok";
    answer.content_type = c.answered;
    service.script({answer});
    WebRequest request = get("/types");
    request.method = "POST";
    request.body = "body";
    request.content_type = c.sent;
    const Outcome outcome = send_both_ways(request, GetParam());
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(outcome->content_type, c.read);
    const auto received = service.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].header("content-type"), c.received);
  }
}

INSTANTIATE_TEST_SUITE_P(BlockingAndOnTheTransferThread, WebClient, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TransferThread" : "Blocking"; });

TEST(Transfers, ARequestThatCannotStartEndsAtOnce) {
  WebRequest request;
  request.method = "GET\r\nX: 1";
  request.url = "http://127.0.0.1:1/";
  bool ended = false;
  start_transfer(request, nullptr, [&ended](Outcome outcome) {
    ended = true;
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, "the method holds a line break or another control character");
  });
  EXPECT_TRUE(ended);
}

// A cancelled transfer ends at once with its connection closed, its receiver told once; the others
// go on, and an id that names no transfer under way changes nothing.
TEST(Transfers, ACancelledTransferEndsWithItsConnection) {
  FakeWebService service;
  service.hold("/held");
  WebRequest request;
  request.method = "GET";
  request.url = service.base_url() + "/held";
  std::promise<Outcome> first_done;
  std::promise<Outcome> second_done;
  const TransferId first = start_transfer(request, nullptr, [&](Outcome o) { first_done.set_value(std::move(o)); });
  const TransferId second = start_transfer(request, nullptr, [&](Outcome o) { second_done.set_value(std::move(o)); });
  ASSERT_NE(first, 0u);
  ASSERT_NE(first, second);
  ASSERT_EQ(service.wait_held(2), 2u);
  cancel_transfer(first);
  const Outcome cancelled = first_done.get_future().get();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().text, "cancelled");
  EXPECT_EQ(service.wait_open_held(1), 1u) << "its connection is closed, the other's is not";
  cancel_transfer(first);
  cancel_transfer(0);
  service.release();
  const Outcome answered = second_done.get_future().get();
  ASSERT_TRUE(answered) << answered.error().text;
  EXPECT_EQ(answered->status, 200);
  cancel_transfer(second);  // ended already
}
