#include <gtest/gtest.h>
#include <stdlib.h>

#include "../support/environment.h"
#include "sync/api_base.h"
#include "sync/api_routes.h"
#include "sync/web_errors.h"

using namespace selvanite::sync;
namespace net = selvanite::net;

TEST(HttpErrorText, StatusAndBody) {
  struct Case {
    std::uint16_t status;
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      {401, R"({"error":"token expired"})", "Signed out"},
      {401, "", "Signed out"},
      {403, R"({"error":"no access"})", "no access"},
      {403, R"({"error":5})", "Refused (403)"},
      {403, "<html>", "Refused (403)"},
      {404, R"({"error":"missing"})", "missing"},
      {409, R"({"error":""})", ""},
      {422, R"({"message":"x"})", "Refused (422)"},
      {400, R"(["error"])", "Refused (400)"},
      {400, R"("error")", "Refused (400)"},
      {499, "", "Refused (499)"},
      {500, R"({"error":"db down"})", "db down"},
      {502, "<html><body>Bad gateway</body></html>", "Quintor unavailable (502)"},
      {503, "", "Quintor unavailable (503)"},
      {503, R"({"Error":"x"})", "Quintor unavailable (503)"},
      {500, "{\"error\":\"caf\xE9\"}", "caf\xEF\xBF\xBD"},  // invalid UTF-8 read lossily
      {500, R"({"error":"a"} trailing)", "Quintor unavailable (500)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(http_error_text(c.status, c.body), c.text) << c.status << " " << c.body;
  }
}

TEST(HttpErrorText, ABodyOverTenMebibytesCountsAsUnread) {
  net::WebResponse response;
  response.status = 404;
  response.body = R"({"error":"big")" + std::string(max_error_body, ' ') + "}";
  EXPECT_EQ(http_error_text(response), "Refused (404)");
  response.body = R"({"error":"small"})";
  EXPECT_EQ(http_error_text(response), "small");
}

TEST(HttpErrorText, Offline) {
  EXPECT_EQ(offline_text("Couldn't connect to server"), "Offline (Couldn't connect to server)");
}

TEST(ApiBase, EnvironmentOrTheBuiltInAddress) {
  struct Case {
    std::optional<std::string> variable;
    std::string base;
  };
  const Case cases[] = {
      {std::nullopt, std::string(default_api_base)},
      {"http://localhost:8787", "http://localhost:8787"},
      {"https://x.example/", "https://x.example"},
      {"https://x.example/v1//", "https://x.example/v1/"},  // one slash only
      {"/", ""},
      {"", ""},
      {" padded ", " padded "},
      {"bad\xFF", std::string(default_api_base)},
  };
  for (const auto& c : cases) {
    if (c.variable) {
      selv_test::set_env("SELVANITE_API", c.variable->c_str());
    } else {
      selv_test::unset_env("SELVANITE_API");
    }
    EXPECT_EQ(api_base(), c.base);
  }
  selv_test::unset_env("SELVANITE_API");
  EXPECT_TRUE(default_api_base.starts_with("https://"));
  EXPECT_FALSE(default_api_base.ends_with("/"));
}

TEST(ApiRoutes, RouteList) {
  struct Case {
    std::string path;
    bool passes;
  };
  const Case cases[] = {
      {"/api/hand-stats/results?from=1", true},
      {"/api/hand-stats/", true},
      {"/api/stats/games?variant=x", true},
      {"/api/stats/games", false},
      {"/api/stats/games/", false},
      {"/api/stats/hud/nodes?format=x", true},
      {"/api/stats/hud/preview?s=1", true},
      {"/api/stats/hud/scale?stat=vpip", true},
      {"/api/stats/hud", false},
      {"/api/user-hand-import", true},
      {"/api/user-hand-import/status", true},
      {"/api/user-hand-import/from-path", true},
      {"/api/stats/hand/parsed/123", true},
      {"/api/feedback", true},
      {"/api/feedback/media?id=3", true},
      {"/api/hand-marks?hand_id=1", true},
      {"/api/hand-marks", false},
      {"/API/feedback", false},
      {"/api/Feedback", false},
      {"api/feedback", false},
      {"", false},
      {"/", false},
      {"/api/", false},
      {"/api/stats/hud/scale", false},
      // the opponents' matrix only with the whole query item pool=0
      {"/api/stats/user-hands/opponents/preflop-matrix?site=a&pool=0", true},
      {"/api/stats/user-hands/opponents/preflop-matrix?pool=0&site=a", true},
      {"/api/stats/user-hands/opponents/preflop-matrix?a=1?pool=0", true},
      {"/api/stats/user-hands/opponents/preflop-matrix?pool=0", true},
      {"/api/stats/user-hands/opponents/preflop-matrix?pool=1", false},
      {"/api/stats/user-hands/opponents/preflop-matrix?pool=00", false},
      {"/api/stats/user-hands/opponents/preflop-matrix?POOL=0", false},
      {"/api/stats/user-hands/opponents/preflop-matrix?xpool=0", false},
      {"/api/stats/user-hands/opponents/preflop-matrix?pool=0#top", false},
      {"/api/stats/user-hands/opponents/preflop-matrix?", false},
      {"/api/stats/user-hands/opponents/preflop-matrix", false},
      // traversal
      {"/api/hand-stats/../x", false},
      {"/api/hand-stats/%2E%2E/x", false},
      {"/api/hand-stats/%2e./x", false},
      {"/api/feedback/%2Fx%2e", false},
      {"/api/hand-stats/a\\b", false},
      {"/api/feedback..", false},
      {"/api/hand-stats/x%2E%2e?a=1", false},
      {"/api/hand-stats/..?", false},
      {"/api/hand-stats/x#/../admin?a=1", false},
      // a query is data: ".." or "%2e" or a backslash there is no step up
      {"/api/stats/user-hands/opponents/preflop-matrix?pool=0&x=..", true},
      {"/api/hand-stats/hands?site=a..b&before_ts=2024-01-01T00:00:00..1", true},
      {"/api/stats/games?variant=x&site=%2E%2E", true},
      {"/api/hand-marks?hand_id=a\\b", true},
      {"/api/hand-stats/a.b/c", true},
      {"/api/hand-stats/%2f", true},
      // a prefix ends at a boundary
      {"/api/feedback?page=2", true},
      {"/api/feedback/", true},
      {"/api/feedback-admin/secret", false},
      {"/api/feedbackx", false},
      {"/api/feedback#x", false},
      {"/api/user-hand-import?x=1", true},
      {"/api/user-hand-import-x", false},
      {"/api/user-hand-imports/status", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_api_route(c.path), c.passes) << c.path;
}
