#include "hud/overlays.h"

#include <gtest/gtest.h>

#include "desktop/memory.h"
#include "hud/overlay_label.h"
#include "shell/context.h"
#include "shell/testing/fake_app.h"

namespace selvanite::hud {
namespace {

using desktop::MemoryRequest;
using desktop::WindowId;

class Overlays : public testing::Test {
 protected:
  Overlays() {
    app.manage(HudState{});
    // Every overlay the shell builds is a window of the memory desktop.
    core->on_window_built([this](shell::testing::FakeWindow& window) {
      desktop::MemoryWindow w;
      w.unmanaged = true;
      window.native = desk.open(w);
    });
    table_a = desk.open(desktop::MemoryWindow{});
    table_b = desk.open(desktop::MemoryWindow{});
  }

  void cache(const std::string& file_label) {
    lock_hud(app)->tables[file_label] = CachedTable{Json{{"table_name", file_label}}, 0, 0, {}};
  }

  std::vector<std::string> hud_events() {
    std::vector<std::string> labels;
    for (const auto& e : core->emitted()) {
      if (e.event == "hud") labels.push_back(e.label);
    }
    return labels;
  }

  static shell::Context context() {
    shell::Context c;
    c.product_name = "Tavelrune";
    return c;
  }

  std::shared_ptr<shell::testing::FakeApp> core = std::make_shared<shell::testing::FakeApp>(context());
  shell::AppHandle app{core};
  desktop::MemoryDesktop desk;
  WindowId table_a = 0;
  WindowId table_b = 0;
  const std::string file = "Winamax/me/a.txt";
  const std::string label = overlay_label(file);
};

TEST_F(Overlays, ANewMatchGetsAHiddenClickThroughOverlayAndNoEvent) {
  update_overlays(app, desk, {{file, table_a}}, {file});
  const shell::testing::FakeWindow* window = core->window(label);
  ASSERT_NE(window, nullptr);
  const shell::WindowOptions& o = window->options;
  EXPECT_EQ(o.page, "hud.html");
  EXPECT_EQ(o.title, "Tavelrune HUD");
  EXPECT_EQ(std::pair(o.width, o.height), std::pair(3840, 2160));
  EXPECT_FALSE(o.visible || o.resizable || o.decorations || o.shadow || o.focus || o.focusable || o.always_on_top);
  EXPECT_TRUE(o.transparent && o.skip_taskbar);
  EXPECT_TRUE(window->ignore_cursor);
  EXPECT_TRUE(core->emitted().empty()) << "the page asks for its first data itself";

  const HudState hud = *lock_hud(app);
  ASSERT_EQ(hud.overlays.size(), 1u);
  const Overlay& overlay = hud.overlays.at(label);
  EXPECT_EQ(overlay.file_label, file);
  EXPECT_EQ(overlay.table_window, table_a);
  EXPECT_EQ(overlay.overlay_window, window->native);
  EXPECT_FALSE(overlay.owned) << "an unmanaged window follows no owner";
  EXPECT_TRUE(overlay.click_through);
  EXPECT_FALSE(overlay.shown || overlay.rect || overlay.drag || overlay.active);
  EXPECT_EQ(overlay.scale, 1.0);
  EXPECT_EQ(desk.peek(window->native)->owner, table_a) << "WM_TRANSIENT_FOR names the table";
}

// Where the window manager lifts the windows it does not manage above all others, the overlay is
// one it manages (transient for its table, as the owner shows); elsewhere it is left alone.
TEST_F(Overlays, AnOverlayIsManagedOnlyWhereTheManagerLiftsUnmanagedWindows) {
  for (const bool lifts : {false, true}) {
    SCOPED_TRACE(lifts ? "lifting manager" : "other manager");
    desk.set_lifts_unmanaged(lifts);
    update_overlays(app, desk, {{file, table_a}}, {file});
    const shell::testing::FakeWindow* window = core->window(label);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->options.managed_overlay, lifts);
    EXPECT_FALSE(window->options.focusable);
    EXPECT_EQ(desk.peek(window->native)->owner, table_a);
    close_all_overlays(app);
  }
}

TEST_F(Overlays, FreshDataGoesOnlyToPickedFilesAndToTablesThatMoved) {
  update_overlays(app, desk, {{file, table_a}}, {});
  const WindowId overlay_window = core->window(label)->native;
  core->clear_emitted();
  update_overlays(app, desk, {{file, table_a}}, {"other.txt"});
  EXPECT_TRUE(hud_events().empty());
  update_overlays(app, desk, {{file, table_a}}, {file});
  EXPECT_EQ(hud_events(), std::vector<std::string>{label});

  {
    auto hud = lock_hud(app);
    hud->overlays[label].rect = shell::Bounds{1, 2, 3, 4};
    hud->overlays[label].shown = true;
  }
  core->clear_emitted();
  desk.clear_requests();
  update_overlays(app, desk, {{file, table_b}}, {});
  const Overlay overlay = lock_hud(app)->overlays.at(label);
  EXPECT_EQ(overlay.table_window, table_b);
  EXPECT_EQ(overlay.overlay_window, overlay_window) << "the same window follows the table";
  EXPECT_FALSE(overlay.rect || overlay.shown || overlay.owned);
  EXPECT_EQ(hud_events(), std::vector<std::string>{label});
  EXPECT_EQ(desk.requests().at(0).kind, MemoryRequest::Kind::set_owner);
  EXPECT_EQ(desk.requests().at(0).other, table_b);
  EXPECT_TRUE(core->ended_windows().empty());
}

TEST_F(Overlays, UnmatchedOverlaysCloseFirstThenMatchesAreServedInOrder) {
  const std::string second = "Winamax/me/b.txt";
  cache(file);
  update_overlays(app, desk, {{file, table_a}, {second, table_b}}, {});
  ASSERT_EQ(lock_hud(app)->overlays.size(), 2u);
  update_overlays(app, desk, {{second, table_b}}, {second});
  EXPECT_EQ(core->ended_windows(), std::vector<std::string>{label});
  EXPECT_FALSE(lock_hud(app)->overlays.contains(label));
  EXPECT_EQ(hud_events(), std::vector<std::string>{overlay_label(second)});

  update_overlays(app, desk, {}, {});
  EXPECT_TRUE(lock_hud(app)->overlays.empty());
  EXPECT_EQ(core->ended_windows().size(), 2u);
}

TEST_F(Overlays, AFailedOpenIsLoggedAndTriedAgainNextPass) {
  core->fail_window_builds("no display");
  testing::internal::CaptureStderr();
  update_overlays(app, desk, {{file, table_a}}, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[selvanite] HUD: overlay not opened for Winamax/me/a.txt | Error: no display\n");
  EXPECT_TRUE(lock_hud(app)->overlays.empty());

  // Built, but without a handle: closed again rather than left open and hidden for the run.
  core->fail_window_builds("");
  core->fail_native_handles("not an X11 window");
  testing::internal::CaptureStderr();
  update_overlays(app, desk, {{file, table_a}}, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[selvanite] HUD: overlay not opened for Winamax/me/a.txt | Error: not an X11 window\n");
  EXPECT_EQ(core->ended_windows(), std::vector<std::string>{label});
  EXPECT_TRUE(lock_hud(app)->overlays.empty());

  core->fail_native_handles("");
  update_overlays(app, desk, {{file, table_a}}, {});
  EXPECT_TRUE(lock_hud(app)->overlays.contains(label));
}

TEST_F(Overlays, AWindowClosedBehindTheStateIsNotReopenedWhileItsTableStays) {
  update_overlays(app, desk, {{file, table_a}}, {});
  (void)core->window_op(label, shell::WindowOp::Destroy);
  update_overlays(app, desk, {{file, table_a}}, {file});
  EXPECT_EQ(core->window(label), nullptr);
  EXPECT_TRUE(lock_hud(app)->overlays.contains(label));
  update_overlays(app, desk, {}, {});
  EXPECT_TRUE(lock_hud(app)->overlays.empty());
}

TEST_F(Overlays, ClosingAllForgetsTablesAndOverlaysButKeepsTheRunsMemory) {
  cache(file);
  update_overlays(app, desk, {{file, table_a}}, {});
  {
    auto hud = lock_hud(app);
    hud->no_window_logged.insert("x");
    hud->marked.insert("h");
  }
  close_all_overlays(app);
  const HudState hud = *lock_hud(app);
  EXPECT_TRUE(hud.tables.empty() && hud.overlays.empty());
  EXPECT_EQ(hud.no_window_logged.size(), 1u);
  EXPECT_EQ(hud.marked.size(), 1u);
  EXPECT_EQ(core->ended_windows(), std::vector<std::string>{label});
  // On again: the same file gets the same label.
  update_overlays(app, desk, {{file, table_a}}, {});
  EXPECT_NE(core->window(label), nullptr);
}

}  // namespace
}  // namespace selvanite::hud
