#include "hud/overlay_marks.h"

#include <gtest/gtest.h>

#include "hud/hud_state.h"
#include "shell/testing/fake_app.h"
#include "support/environment.h"
#include "sync/shared.h"
#include "sync/sync_status.h"
#include "sync/temp_dir.h"
#include "tools/fake_web_service.h"

namespace selvanite::hud {
namespace {

namespace fixtures = selvanite::testing;

class OverlayMarks : public ::testing::Test {
 protected:
  OverlayMarks() {
    selv_test::set_env("SELVANITE_API", service.base_url().c_str());
    const auto folder = dir.path() / "hands";
    std::filesystem::create_directories(folder);
    fixtures::write_file(folder / "a.txt", "Winamax Poker - HandId: #7-1\n");
    sync::Shared shared;
    shared.custom = {folder.string()};
    shared.token = "tok";
    app.manage(std::move(shared));
    HudState hud;
    Overlay overlay;
    overlay.file_label = "hands/a.txt";
    hud.overlays[label] = overlay;
    app.manage(std::move(hud));
    shell::WindowOptions window;
    window.label = label;
    core->add_window(window);
  }

  // Runs one mark; the log it wrote.
  std::string mark(const std::string& file_label = "hands/a.txt") {
    ::testing::internal::CaptureStderr();
    hud_mark_worker(app, MarkJob{label, file_label, "7-1"});
    return ::testing::internal::GetCapturedStderr();
  }

  // The one "hud" event the mark sent: its "marked" list.
  Json marked_sent() {
    const auto sent = core->emitted();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty()) return nullptr;
    EXPECT_EQ(sent[0].label, label);
    EXPECT_EQ(sent[0].event, "hud");
    return sent[0].payload["marked"];
  }

  selv_test::UnsetAtEnd env_at_end{"SELVANITE_API"};
  fixtures::EmptyWindowsRoots roots;
  fixtures::TempDir dir;
  fixtures::FakeWebService service;
  std::shared_ptr<shell::testing::FakeApp> core = std::make_shared<shell::testing::FakeApp>();
  shell::AppHandle app{core};
  const std::string label = "hud-0000000000000001";
};

TEST_F(OverlayMarks, ADeliveredMarkCountsTodayAndMarksTheHand) {
  EXPECT_EQ(mark(), "");
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/hand-marks");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tok");
  const Json body = Json::parse(requests[0].body);
  EXPECT_EQ(body["window_title"], "");
  EXPECT_EQ(body["hand_id"], "7-1");
  ASSERT_EQ(body["files"].size(), 1u);
  EXPECT_EQ(body["files"][0]["path"], "hands/a.txt");
  const auto delivered = sync::lock_shared(app)->delivered;
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], body["marked_at"].get<double>()) << "the time sent is the time counted";
  EXPECT_EQ(sync::sync_status(app).marks_today, 1u);
  EXPECT_EQ(marked_sent(), Json::array({"7-1"}));

  // Marked again: posted again, held once.
  core->clear_emitted();
  EXPECT_EQ(mark(), "");
  EXPECT_EQ(sync::lock_shared(app)->delivered.size(), 2u);
  EXPECT_EQ(marked_sent(), Json::array({"7-1"}));
}

TEST_F(OverlayMarks, EveryFailureIsLoggedAndStillSettlesTheStar) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string file_label;
    std::string error;
    std::size_t requests;
  };
  const auto answer = [&](int status, std::string body) {
    fixtures::ScriptedAnswer a;
    a.status = status;
    a.body = std::move(body);
    service.script({a});
  };
  const Case cases[] = {
      {"no hand", [&] { answer(422, "{}"); }, "hands/a.txt", "Hand not found", 1},
      {"refused", [&] { answer(503, "oops"); }, "hands/a.txt", "Quintor unavailable (503)", 1},
      {"file gone", [] {}, "hands/gone.txt", "file gone", 0},
      {"signed out", [&] { sync::lock_shared(app)->token.reset(); }, "hands/a.txt", "Not signed in", 0},
      {"file gone before signed out", [] {}, "hands/gone.txt", "file gone", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.clear();
    core->clear_emitted();
    c.arrange();
    EXPECT_EQ(mark(c.file_label), "[selvanite] HUD: hand 7-1 not marked | Error: " + c.error + "\n");
    EXPECT_EQ(service.requests().size(), c.requests);
    EXPECT_EQ(marked_sent(), Json::array());
  }
  EXPECT_TRUE(sync::lock_shared(app)->delivered.empty());
  EXPECT_TRUE(lock_hud(app)->marked.empty());
}

TEST_F(OverlayMarks, AnOverlayThatClosedMeanwhileIsStillToldNothingBreaks) {
  (void)core->window_op(label, shell::WindowOp::Destroy);
  lock_hud(app)->overlays.clear();
  EXPECT_EQ(mark(), "");
  EXPECT_TRUE(core->emitted().empty());
  EXPECT_EQ(lock_hud(app)->marked, std::set<std::string>{"7-1"});
  // The command itself finds no overlay under the label: nothing starts.
  hud_mark(app, label, "7-2");
  EXPECT_EQ(service.requests().size(), 1u);
}

}  // namespace
}  // namespace selvanite::hud
