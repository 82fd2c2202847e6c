#include "sync/hand_mark_request.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "../support/environment.h"
#include "no_access.h"
#include "temp_dir.h"
#include "tools/fake_web_service.h"

using namespace selvanite::sync;
using namespace std::string_literals;
using selvanite::rooms::HistoryFile;
using selvanite::testing::answer_with;
using selvanite::testing::FakeWebService;
using selvanite::testing::NoAccess;
using selvanite::testing::RecordedRequest;
using selvanite::testing::ScriptedAnswer;
using selvanite::testing::TempDir;

namespace {

class HandMarkRequest : public ::testing::Test {
 protected:
  HandMarkRequest() { selv_test::set_env("SELVANITE_API", service.base_url().c_str()); }

  HistoryFile file(const std::string& name, std::string_view bytes) {
    const auto path = dir.path() / name;
    selvanite::testing::write_file(path, bytes);
    return {path.string(), "Winamax/alice/" + name, bytes.size(), 1700000000};
  }

  // The labels of the files that the one request carried.
  std::vector<std::string> sent_labels() {
    const auto received = service.requests();
    EXPECT_EQ(received.size(), 1u);
    std::vector<std::string> labels;
    if (received.empty()) return labels;
    const auto body = nlohmann::json::parse(received.front().body);
    for (const auto& f : body.at("files")) labels.push_back(f.at("path"));
    return labels;
  }

  selv_test::UnsetAtEnd env_at_end{"SELVANITE_API"};
  FakeWebService service;
  TempDir dir;
};

}  // namespace

TEST_F(HandMarkRequest, TheRequestByteForByte) {
  const std::vector<HistoryFile> files = {file("b.txt", "Hand #2\r\nSeat \"1\"\n"), file("a.txt", "caf\xC3\xA9\t\x01")};
  service.script({answer_with(201, "{}")});
  const auto outcome = post_hand_mark("tok-1", 1700000000.25, "NL \"Table\" \\ 1\n\xFF", files, std::nullopt);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().text;
  EXPECT_EQ(*outcome, MarkDelivery::delivered);

  const auto received = service.requests();
  ASSERT_EQ(received.size(), 1u);
  const RecordedRequest& request = received.front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/hand-marks");
  EXPECT_EQ(request.header("authorization"), "Bearer tok-1");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("transfer-encoding"), std::nullopt);
  EXPECT_EQ(request.header("content-length"), std::to_string(request.body.size()));
  EXPECT_EQ(request.body, R"({"files":[{"path":"Winamax/alice/b.txt","text":"Hand #2\r\nSeat \"1\"\n"},)"
                          "{\"path\":\"Winamax/alice/a.txt\",\"text\":\"caf\xC3\xA9\\t\\u0001\"}],"
                          R"("marked_at":1700000000.25,"window_title":"NL \"Table\" \\ 1\n)"
                          "\xEF\xBF\xBD\"}");
}

TEST_F(HandMarkRequest, HandIdAndMarkTime) {
  const std::vector<HistoryFile> files = {file("a.txt", "x")};
  struct Case {
    double marked_at;
    std::optional<std::string> hand_id;
    std::string tail;  // of the body, after the files
  };
  const Case cases[] = {
      {1.5, std::nullopt, R"(],"marked_at":1.5,"window_title":"T"})"},
      {1.5, "", R"(],"hand_id":"","marked_at":1.5,"window_title":"T"})"},
      {2, "h-9", R"(],"hand_id":"h-9","marked_at":2,"window_title":"T"})"},
      {std::numeric_limits<double>::infinity(), std::nullopt, R"(],"marked_at":null,"window_title":"T"})"},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt, R"(],"marked_at":null,"window_title":"T"})"},
      {0.1 + 0.2, std::nullopt, R"(],"marked_at":0.30000000000000004,"window_title":"T"})"},
  };
  for (const auto& c : cases) {
    service.clear();
    ASSERT_TRUE(post_hand_mark("t", c.marked_at, "T", files, c.hand_id).has_value());
    const auto received = service.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received.front().body.ends_with(c.tail)) << received.front().body;
  }
}

TEST_F(HandMarkRequest, WhichFilesGo) {
  // At most the first 16 candidates are looked at, an unreadable one among them.
  std::vector<HistoryFile> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(file("f" + std::to_string(i) + ".txt", "hand"));
  ASSERT_TRUE(post_hand_mark("t", 1, "T", twenty, std::nullopt).has_value());
  EXPECT_EQ(sent_labels().size(), 16u);

  service.clear();
  std::vector<HistoryFile> seventeen(twenty.begin(), twenty.begin() + 17);
  seventeen[0].path = (dir.path() / "gone.txt").string();
  ASSERT_TRUE(post_hand_mark("t", 1, "T", seventeen, std::nullopt).has_value());
  const auto labels = sent_labels();
  ASSERT_EQ(labels.size(), 15u);
  EXPECT_EQ(labels.front(), "Winamax/alice/f1.txt");
  EXPECT_EQ(labels.back(), "Winamax/alice/f15.txt");

  // Five tails of 2 MiB: four make 8 MiB exactly, the fifth would pass it.
  service.clear();
  std::vector<HistoryFile> big;
  for (int i = 0; i < 5; ++i)
    big.push_back(file("big" + std::to_string(i) + ".txt", std::string(3 << 20, static_cast<char>('a' + i))));
  ASSERT_TRUE(post_hand_mark("t", 1, "T", big, std::nullopt).has_value());
  EXPECT_EQ(sent_labels().size(), 4u);
}

TEST_F(HandMarkRequest, NothingToSendIsNoHand) {
  selvanite::testing::open_to_all(dir.path());
  const HistoryFile locked = file("locked.txt", "hand");
  const std::vector<HistoryFile> unreadable = {{(dir.path() / "gone.txt").string(), "W/gone.txt", 1, 1}, locked};
  const NoAccess no_access({locked.path});
  for (const auto& candidates : {std::vector<HistoryFile>{}, unreadable}) {
    const auto outcome = post_hand_mark("t", 1, "T", candidates, std::nullopt);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, MarkDelivery::no_hand);
  }
  EXPECT_TRUE(service.requests().empty());
}

// Only a 2xx delivers; 422 is no hand; everything else fails with the player's text, and no answer
// or a 5xx as a service that could not be reached.
TEST_F(HandMarkRequest, Answers) {
  const std::vector<HistoryFile> files = {file("a.txt", "hand")};
  struct Case {
    ScriptedAnswer answer;
    std::optional<MarkDelivery> outcome;
    std::string error;  // a prefix of the failure's text
    bool unreachable = false;
  };
  ScriptedAnswer truncated = answer_with(200, "{\"ok\":true}");
  truncated.truncate = true;
  ScriptedAnswer dropped;
  dropped.drop = true;
  const Case cases[] = {
      {answer_with(201, ""), MarkDelivery::delivered, ""},
      {answer_with(204, ""), MarkDelivery::delivered, ""},
      {truncated, MarkDelivery::delivered, ""},  // the status came: the service has the mark
      {answer_with(422, R"({"error":"no hand"})"), MarkDelivery::no_hand, ""},
      {answer_with(302, ""), std::nullopt, "Refused (302)"},
      {answer_with(304, ""), std::nullopt, "Refused (304)"},
      {answer_with(401, R"({"error":"x"})"), std::nullopt, "Signed out"},
      {answer_with(404, R"({"error":"no such table"})"), std::nullopt, "no such table"},
      {answer_with(503, "<html>down</html>", "text/html"), std::nullopt, "Quintor unavailable (503)", true},
      {dropped, std::nullopt, "Offline (", true},
  };
  for (const auto& c : cases) {
    service.clear();
    service.script({c.answer});
    const auto outcome = post_hand_mark("t", 1, "T", files, std::nullopt);
    if (c.outcome) {
      ASSERT_TRUE(outcome.has_value()) << c.answer.status << ": " << outcome.error().text;
      EXPECT_EQ(*outcome, *c.outcome) << c.answer.status;
    } else {
      ASSERT_FALSE(outcome.has_value()) << c.answer.status;
      EXPECT_TRUE(outcome.error().text.starts_with(c.error)) << c.answer.status << ": " << outcome.error().text;
      EXPECT_EQ(outcome.error().unreachable, c.unreachable) << c.answer.status;
    }
  }

  selv_test::set_env("SELVANITE_API", "http://127.0.0.1:1");  // nothing listens there
  const auto refused = post_hand_mark("t", 1, "T", files, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().text.starts_with("Offline (")) << refused.error().text;
  EXPECT_TRUE(refused.error().unreachable);
}
