#include "sync/proxy.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <memory>
#include <thread>

#include "../support/environment.h"
#include "shell/testing/fake_app.h"
#include "sync/shared.h"
#include "tools/fake_web_service.h"

using namespace selvanite::sync;
namespace net = selvanite::net;
using selvanite::testing::FakeWebService;
using selvanite::testing::RecordedRequest;
using selvanite::testing::ScriptedAnswer;

namespace {

class ProxyTest : public ::testing::Test {
 protected:
  ProxyTest() : core(std::make_shared<shell::testing::FakeApp>()), app(core) {
    selv_test::set_env("SELVANITE_API", service.base_url().c_str());
    app.manage(Shared{});
  }

  void store_token(std::optional<std::string> token) { lock_shared(app)->token = std::move(token); }

  static ApiRequest request(std::string method, std::string path, ApiBody body = {},
                            std::optional<std::string> token = std::nullopt) {
    return ApiRequest{std::move(method), std::move(path), std::move(body), std::move(token)};
  }

  RecordedRequest only_request() {
    auto received = service.requests();
    EXPECT_EQ(received.size(), 1u);
    return received.empty() ? RecordedRequest{} : received.front();
  }

  selv_test::UnsetAtEnd env_at_end{"SELVANITE_API"};
  FakeWebService service;
  std::shared_ptr<shell::testing::FakeApp> core;
  shell::AppHandle app;
};

ApiBody raw(std::string content_type, std::string_view bytes) {
  return RawBody{std::move(content_type), std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

}  // namespace

TEST_F(ProxyTest, SendsTheRequestAsGiven) {
  struct Case {
    const char* name;
    ApiRequest request;
    std::optional<std::string> stored_token;
    std::optional<std::string> authorization;  // as received
    std::optional<std::string> content_type;   // as received
    std::string body;                          // as received
  };
  const std::string bytes("--b\r\n\0\xFF\r\n--b--\r\n", 16);
  const Case cases[] = {
      {"GET with the page's token", request("GET", "/api/stats/games?variant=x", {}, "t1"), "stored", "Bearer t1",
       std::nullopt, ""},
      {"POST a text body with the stored token", request("POST", "/api/feedback", TextBody{R"({"text":"hi"})"}),
       "stored", "Bearer stored", "application/json", R"({"text":"hi"})"},
      {"no token at all", request("GET", "/api/hand-marks?hand_id=1"), std::nullopt, std::nullopt, std::nullopt, ""},
      {"an empty page token wins", request("DELETE", "/api/hand-marks?hand_id=1", {}, ""), "stored", "Bearer ",
       std::nullopt, ""},
      {"PUT a text body", request("PUT", "/api/hand-marks?hand_id=2", TextBody{"{}"}, "t"), std::nullopt, "Bearer t",
       "application/json", "{}"},
      {"POST without a body", request("POST", "/api/feedback", {}, "t"), std::nullopt, "Bearer t", std::nullopt, ""},
      {"raw bytes with their content type",
       request("POST", "/api/user-hand-import", raw("multipart/form-data; boundary=b", bytes), "t"), "stored",
       "Bearer t", "multipart/form-data; boundary=b", bytes},
      {"raw bytes with an empty content type", request("POST", "/api/user-hand-import", raw("", "x"), "t"),
       std::nullopt, "Bearer t", "", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    store_token(c.stored_token);
    const auto reply = proxy_request(app, c.request);
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "{}");
    const auto received = only_request();
    EXPECT_EQ(received.method, c.request.method);
    EXPECT_EQ(received.path, c.request.path);
    EXPECT_EQ(received.header("authorization"), c.authorization);
    EXPECT_EQ(received.header("content-type"), c.content_type);
    EXPECT_EQ(received.body, c.body);
    EXPECT_EQ(received.header("user-agent"), std::nullopt);
  }
}

TEST_F(ProxyTest, EveryStatusIsAReply) {
  struct Case {
    ScriptedAnswer answer;
    ApiReply reply;
  };
  auto answer = [](int status, std::string body, std::optional<std::string> type) {
    ScriptedAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.content_type = std::move(type);
    return a;
  };
  const Case cases[] = {
      {answer(200, R"({"games":[]})", "application/json"), {200, "application/json", R"({"games":[]})"}},
      {answer(404, R"({"error":"not found"})", "application/json"),
       {404, "application/json", R"({"error":"not found"})"}},
      {answer(500, "<h1>down</h1>", "text/html; charset=utf-8"), {500, "text/html; charset=utf-8", "<h1>down</h1>"}},
      {answer(401, "", "text/plain"), {401, "text/plain", ""}},
      {answer(200, "plain", std::nullopt), {200, "application/json", "plain"}},
      {answer(204, "", std::nullopt), {204, "application/json", ""}},
      {answer(302, "", "text/plain"), {302, "text/plain", ""}},
      {answer(200, "caf\xC3\xA9 \xE2\x98\x85", "text/plain"), {200, "text/plain", "caf\xC3\xA9 \xE2\x98\x85"}},
      // a NUL is text; an empty Content-Type stays empty
      {answer(200, std::string("a\0\xC3\xA9\0", 5), "text/plain"),
       {200, "text/plain", std::string("a\0\xC3\xA9\0", 5)}},
      {answer(200, "x", ""), {200, "", "x"}},
      // a leading byte order mark goes, as a browser's fetch drops it; any other U+FEFF stays
      {answer(200, "\xEF\xBB\xBF{}", "application/json"), {200, "application/json", "{}"}},
      {answer(200, "\xEF\xBB\xBF", "text/plain"), {200, "text/plain", ""}},
      {answer(200, "\xEF\xBB\xBF\xEF\xBB\xBFx", "text/plain"), {200, "text/plain", "\xEF\xBB\xBFx"}},
      {answer(200, "x\xEF\xBB\xBF", "text/plain"), {200, "text/plain", "x\xEF\xBB\xBF"}},
  };
  for (const auto& c : cases) {
    service.script({c.answer});
    const auto reply = proxy_request(app, request("GET", "/api/feedback"));
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->status, c.reply.status);
    EXPECT_EQ(reply->content_type, c.reply.content_type);
    EXPECT_EQ(reply->body, c.reply.body);
  }
}

TEST_F(ProxyTest, RefusalsSendNothing) {
  struct Case {
    std::string method;
    std::string path;
    std::string text;
  };
  const Case cases[] = {
      {"GET", "/api/stats/games", "/api/stats/games: not a route Selvanite reads"},
      {"GET", "", ": not a route Selvanite reads"},
      {"GET", "/API/feedback", "/API/feedback: not a route Selvanite reads"},
      {"GET", "/api/hand-stats/../admin", "/api/hand-stats/../admin: not a route Selvanite reads"},
      {"GET", "/api/hand-stats/%2E%2E/x", "/api/hand-stats/%2E%2E/x: not a route Selvanite reads"},
      {"GET", "/api/feedback\\x", "/api/feedback\\x: not a route Selvanite reads"},
      {"PATCH", "/api/stats/games", "/api/stats/games: not a route Selvanite reads"},
      {"get", "/api/feedback", "get /api/feedback: method not sent"},
      {"PATCH", "/api/feedback", "PATCH /api/feedback: method not sent"},
      {"HEAD", "/api/feedback", "HEAD /api/feedback: method not sent"},
      {"", "/api/feedback", " /api/feedback: method not sent"},
  };
  for (const auto& c : cases) {
    const auto reply = proxy_request(app, request(c.method, c.path, {}, "t"));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text, c.text);
  }
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(ProxyTest, DotsInTheQueryAreDataAndTheRequestGoesOut) {
  const auto reply = proxy_request(app, request("GET", "/api/hand-stats/hands?site=..%2e&before_ts=1..2", {}, "t"));
  ASSERT_TRUE(reply) << reply.error().text;
  EXPECT_EQ(only_request().path, "/api/hand-stats/hands?site=..%2e&before_ts=1..2");
  const auto up = proxy_request(app, request("GET", "/api/hand-stats/../hands?site=x", {}, "t"));
  ASSERT_FALSE(up);
  EXPECT_EQ(up.error().text, "/api/hand-stats/../hands?site=x: not a route Selvanite reads");
  EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(ProxyTest, HeaderValuesWithLineBreaksAreRefused) {
  const std::string tokens[] = {"abc\r\nX-Evil: 1", "abc\n", "a\x01", "a\x7f"};
  for (const auto& token : tokens) {
    const auto reply = proxy_request(app, request("GET", "/api/feedback", {}, token));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text,
              "GET /api/feedback: the session token holds a line break or another control character");
    EXPECT_EQ(reply.error().text.find(token), std::string::npos);
  }
  store_token("stored\r\nX: 1");
  EXPECT_FALSE(proxy_request(app, request("GET", "/api/feedback")));
  const auto upload = proxy_request(app, request("POST", "/api/user-hand-import", raw("text/plain\r\nX: 1", "x"), "t"));
  ASSERT_FALSE(upload);
  EXPECT_EQ(upload.error().text,
            "POST /api/user-hand-import: the content type holds a line break or another control character");
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(ProxyTest, AddressCharactersAreEncodedNotInjected) {
  ASSERT_TRUE(proxy_request(app, request("GET", "/api/stats/games?v=No Limit&t=\xC3\xA9\r\nX: 1", {}, "t")));
  EXPECT_EQ(only_request().path, "/api/stats/games?v=No%20Limit&t=%C3%A9%0D%0AX:%201");
}

TEST_F(ProxyTest, NoAnswerIsAnErrorAndALogLine) {
  ScriptedAnswer slow;
  slow.delay_ms = 3000;
  ScriptedAnswer dropped;
  dropped.drop = true;
  struct Case {
    const char* name;
    std::optional<ScriptedAnswer> answer;
    std::string base;  // "" for the fake service
    net::Timeouts timeouts;
  };
  const Case cases[] = {
      {"time-out", slow, "", net::Timeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(300)}},
      {"dropped connection", dropped, "", net::Timeouts{}},
      {"connection refused", std::nullopt, "http://127.0.0.1:1", net::Timeouts{}},
      {"another protocol", std::nullopt, "file:///etc", net::Timeouts{}},
      {"empty base", std::nullopt, "-", net::Timeouts{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.answer) service.script({*c.answer});
    if (!c.base.empty()) selv_test::set_env("SELVANITE_API", c.base == "-" ? "" : c.base.c_str());
    testing::internal::CaptureStderr();
    const auto reply = proxy_request(app, request("GET", "/api/feedback", {}, "secret-token"), c.timeouts);
    const std::string log = testing::internal::GetCapturedStderr();
    selv_test::set_env("SELVANITE_API", service.base_url().c_str());
    ASSERT_FALSE(reply);
    const std::string& text = reply.error().text;
    ASSERT_TRUE(text.starts_with("GET /api/feedback: ")) << text;
    EXPECT_GT(text.size(), std::string("GET /api/feedback: ").size());
    EXPECT_EQ(log, "[selvanite] GET /api/feedback | Error: " + text.substr(19) + "\n");
    EXPECT_EQ(log.find("secret-token"), std::string::npos);
  }
}

TEST_F(ProxyTest, AnUnreadableBodyIsAnErrorWithoutALogLine) {
  ScriptedAnswer truncated;
  truncated.body = R"({"partial":)";
  truncated.truncate = true;
  ScriptedAnswer not_utf8;
  not_utf8.body = "\xFF\xFE";
  for (const auto& answer : {truncated, not_utf8}) {
    service.script({answer});
    testing::internal::CaptureStderr();
    const auto reply = proxy_request(app, request("GET", "/api/feedback"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().text.starts_with("GET /api/feedback: ")) << reply.error().text;
  }
}

TEST_F(ProxyTest, AReplyOverTheCapIsRefused) {
  ScriptedAnswer huge;
  huge.body = "{}";
  huge.announce = max_reply_size + 1;
  service.script({huge});
  testing::internal::CaptureStderr();
  const auto refused = proxy_request(app, request("GET", "/api/hand-stats/text?id=1"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "GET /api/hand-stats/text?id=1: the reply is too large");
}

// Requests that the web service never answers hold no thread: a fresh one goes out and comes back
// while two hundred wait.
TEST_F(ProxyTest, StuckRequestsNeverDelayAnother) {
  constexpr std::size_t stuck = 200;
  service.hold("/api/feedback");
  std::atomic<std::size_t> answered{0};
  for (std::size_t i = 0; i < stuck; ++i) {
    start_proxy_request(app, request("GET", "/api/feedback?n=" + std::to_string(i)), {},
                        [&answered](ProxyOutcome outcome) {
                          if (std::move(outcome).reply()) ++answered;
                        });
  }
  ASSERT_EQ(service.wait_held(stuck), stuck);
  const auto fresh = proxy_request(app, request("GET", "/api/stats/games?variant=x"));
  ASSERT_TRUE(fresh) << fresh.error().text;
  EXPECT_EQ(fresh->status, 200);
  EXPECT_EQ(answered.load(), 0u);

  service.release();
  for (int i = 0; i < 600 && answered.load() < stuck; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answered.load(), stuck);
}

TEST_F(ProxyTest, ATrailingSlashOfTheBaseIsDropped) {
  selv_test::set_env("SELVANITE_API", (service.base_url() + "/").c_str());
  ASSERT_TRUE(proxy_request(app, request("GET", "/api/feedback")));
  EXPECT_EQ(only_request().path, "/api/feedback");
}

TEST(ApiReplyJson, MembersInOrder) {
  EXPECT_EQ(serialize_api_reply({404, "application/json", R"({"error":"x"})"}),
            R"({"status":404,"content_type":"application/json","body":"{\"error\":\"x\"}"})");
  EXPECT_EQ(serialize_api_reply({204, "application/json", ""}),
            R"({"status":204,"content_type":"application/json","body":""})");
}

TEST(UploadRequest, BodyAndHeaders) {
  using Headers = std::map<std::string, std::string>;
  const Headers full = {{"x-method", "POST"},
                        {"x-path", "/api/user-hand-import"},
                        {"content-type", "multipart/form-data; boundary=b"},
                        {"x-token", "tok"}};
  struct Case {
    const char* name;
    shell::CommandBody body;
    Headers headers;
    std::optional<std::string> error;
  };
  auto without = [&](const std::string& name) {
    Headers h = full;
    h.erase(name);
    return h;
  };
  auto with = [&](const std::string& name, std::string value) {
    Headers h = full;
    h[name] = std::move(value);
    return h;
  };
  const std::string headers_text = "api_upload: x-method, x-path and content-type are expected";
  const Case cases[] = {
      {"complete", shell::RawBody{1, 2, 3}, full, std::nullopt},
      {"without a token", shell::RawBody{}, without("x-token"), std::nullopt},
      {"JSON arguments", shell::Json::object(), full, "api_upload: a raw body is expected"},
      {"JSON arguments and no headers", shell::Json::object(), Headers{}, "api_upload: a raw body is expected"},
      {"no method", shell::RawBody{}, without("x-method"), headers_text},
      {"no path", shell::RawBody{}, without("x-path"), headers_text},
      {"no content type", shell::RawBody{}, without("content-type"), headers_text},
      {"a method with a line break", shell::RawBody{}, with("x-method", "POST\n"), headers_text},
      {"a path with non-ASCII", shell::RawBody{}, with("x-path", "/api/f\xC3\xA9"), headers_text},
      {"a tab is fine", shell::RawBody{}, with("content-type", "text/plain;\tx=1"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell::CommandBody body = c.body;
    auto request = upload_request(std::move(body), c.headers);
    ASSERT_EQ(request.has_value(), !c.error.has_value());
    if (!request) {
      EXPECT_EQ(request.error().text, *c.error);
      continue;
    }
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->path, "/api/user-hand-import");
    EXPECT_EQ(request->token, c.headers.contains("x-token") ? std::optional<std::string>("tok") : std::nullopt);
    const auto* raw_body = std::get_if<RawBody>(&request->body);
    ASSERT_NE(raw_body, nullptr);
    EXPECT_EQ(raw_body->bytes, std::get<shell::RawBody>(c.body));
    EXPECT_EQ(raw_body->content_type, c.headers.at("content-type"));
  }
  // A token header that is not printable counts as absent.
  auto request = upload_request(shell::RawBody{}, with("x-token", "t\r\n"));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->token, std::nullopt);
}
