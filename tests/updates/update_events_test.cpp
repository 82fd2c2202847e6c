#include "updates/update_events.h"

#include <gtest/gtest.h>

#include <memory>

#include "closing_main_window.h"
#include "shell/testing/fake_app.h"

using namespace selvanite::updates;
using shell::testing::FakeApp;

TEST(UpdateEvents, PhaseAndReadyGoToEveryWindow) {
  auto core = std::make_shared<FakeApp>();
  const shell::AppHandle app(core);
  emit_update_phase(app, checking_phase);
  emit_update_phase(app, downloading_phase("1.4.0"));
  emit_update_phase(app, starting_installer_phase);
  emit_update_ready(app, "1.4.0");

  const auto sent = core->emitted();
  ASSERT_EQ(sent.size(), 4u);
  const std::pair<std::string, std::string> expected[] = {
      {"update://phase", "Checking for a newer version\xE2\x80\xA6"},
      {"update://phase", "Downloading 1.4.0\xE2\x80\xA6"},
      {"update://phase", "Starting the installer\xE2\x80\xA6"},
      {"update://ready", "1.4.0"},
  };
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].label, "");
    EXPECT_EQ(sent[i].event, expected[i].first);
    EXPECT_EQ(sent[i].payload, shell::Json(expected[i].second));
  }
}

TEST(MainClose, CloseRequestEndsTheProgramWithCodeZero) {
  auto core = std::make_shared<FakeApp>();
  ASSERT_TRUE(add_closing_main_window(core));
  const shell::AppHandle app(core);

  EXPECT_FALSE(core->fire("main", shell::WindowEventKind::Focused));
  EXPECT_FALSE(core->fire("main", shell::WindowEventKind::FocusLost));
  EXPECT_FALSE(core->exit_code());

  EXPECT_TRUE(core->fire("main", shell::WindowEventKind::CloseRequested));
  EXPECT_EQ(core->exit_code(), 0);
  EXPECT_TRUE(core->has_window("main"));  // the shell closes it with the application
}
