// The GTK shell on a real display: window operations asked from another thread take effect on the
// real X window (read from outside), close requests can be prevented, the last window ends the
// application, a parked answer nobody reads goes on time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "gtk/gtk_app.h"
#include "shell/builder.h"
#include "shell/context.h"
#include "support/x_session.h"
#include "support/x_windows.h"

// Xlib's macros last: they clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

using namespace std::chrono_literals;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new selv_test::XEnvironment);

shell::Context test_context() {
  shell::Context context;
  context.product_name = "Shell Test";
  context.version = {1, 2, 3};
  context.identifier = "app.selvanite.shell-test";
  shell::WindowOptions main;
  main.label = "main";
  main.page = "index.html";
  main.title = "First";
  main.width = 400;
  main.height = 300;
  context.windows.push_back(main);
  return context;
}

// Waits until the condition holds on the display.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::optional<selv_test::ClientWindow> find(unsigned long id) {
  for (const auto& window : selv_test::client_windows(selv_test::XEnvironment::session().display())) {
    if (window.id == id) return window;
  }
  return std::nullopt;
}

int input_rectangles(unsigned long id) {
  Display* x = XOpenDisplay(selv_test::XEnvironment::session().display().c_str());
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(x, id, ShapeInput, &count, &ordering);
  if (rects != nullptr) XFree(rects);
  XCloseDisplay(x);
  return count;
}

TEST(GtkApp, WindowOperationsFromAnotherThreadReachTheRealWindow) {
  std::thread checks;
  shell::Builder builder;
  builder.setup([&](const shell::AppHandle& app) -> shell::Result<void> {
    EXPECT_TRUE(app.on_main_thread());
    checks = std::thread([app] {
      EXPECT_FALSE(app.on_main_thread());
      // An answer parked for a page that never reads it goes once its minute is up, with no other
      // answer parked after it; this one was parked a minute ago.
      auto& parked = dynamic_cast<shell::gtk::GtkApp&>(*app.core()).parked();
      using Parked = shell::gtk::ParkedReplies;
      ASSERT_TRUE(parked.park("never read", nullptr, Parked::Clock::now() - Parked::kept_for));
      EXPECT_TRUE(eventually([&] { return parked.size() == 0; }));

      auto main = app.get_window("main");
      ASSERT_TRUE(main);
      const auto id = main->native_handle();
      ASSERT_TRUE(id);
      ASSERT_TRUE(eventually([&] { return find(*id).has_value(); }));
      EXPECT_EQ(find(*id)->title, "First");
      EXPECT_EQ(find(*id)->width, 400);

      ASSERT_TRUE(main->set_title("Second"));
      EXPECT_EQ(*main->title(), "Second");
      EXPECT_TRUE(eventually([&] { return find(*id)->title == "Second"; }));

      ASSERT_TRUE(main->set_size({520, 360}));
      EXPECT_TRUE(eventually([&] { return find(*id)->width == 520 && find(*id)->height == 360; }));

      // The shape reaches the server when GTK flushes its requests, a moment after the call.
      const auto shaped = [&](int rectangles) {
        return eventually([&] { return input_rectangles(*id) == rectangles; });
      };
      ASSERT_TRUE(main->set_input_region({{0, 0, 10, 10}, {20, 0, 10, 10}}));
      EXPECT_TRUE(shaped(2)) << input_rectangles(*id);
      ASSERT_TRUE(main->set_ignore_cursor_events(true));
      EXPECT_TRUE(shaped(0)) << input_rectangles(*id);
      ASSERT_TRUE(main->set_ignore_cursor_events(false));
      EXPECT_TRUE(shaped(1)) << input_rectangles(*id);  // the whole window again

      ASSERT_TRUE(main->minimize());
      EXPECT_TRUE(eventually([&] { return *main->is_minimized(); }));
      ASSERT_TRUE(main->unminimize());
      EXPECT_TRUE(eventually([&] { return !*main->is_minimized(); }));

      // A window that is gone, or a label taken twice, is an error, not a crash.
      EXPECT_EQ(app.emit_to("nope", "x", nullptr).error().text, "window not found");
      shell::WindowOptions twin;
      twin.label = "main";
      EXPECT_EQ(app.create_window(twin).error().text, "a window with the label `main` already exists");

      // A prevented close keeps the window; destroy ends it and, as the last one, the application.
      int close_requests = 0;
      ASSERT_TRUE(main->on_event([&close_requests](shell::WindowEvent& event) {
        if (event.kind != shell::WindowEventKind::CloseRequested) return;
        ++close_requests;
        event.prevent_close = true;
      }));
      ASSERT_TRUE(main->close());
      EXPECT_EQ(close_requests, 1);
      EXPECT_TRUE(app.get_window("main").has_value());
      selv_test::request_close(selv_test::XEnvironment::session().display(), *id);
      EXPECT_TRUE(eventually([&] { return close_requests == 2; }));
      EXPECT_TRUE(app.get_window("main").has_value());
      ASSERT_TRUE(main->destroy());
      EXPECT_FALSE(app.get_window("main").has_value());
      EXPECT_FALSE(main->title());  // "window not found", or "the event loop has ended" by now
    });
    return {};
  });
  const int code = builder.run(test_context(), {"shell-test"});
  checks.join();
  EXPECT_EQ(code, 0);
}

TEST(GtkApp, ASetupFailureEndsTheRunWith101) {
  shell::Builder builder;
  builder.setup([](const shell::AppHandle& app) -> shell::Result<void> {
    EXPECT_TRUE(app.get_window("main").has_value());  // windows exist before setup runs
    return selvanite::fail("unknown path");
  });
  ::testing::internal::CaptureStderr();
  const int code = builder.run(test_context(), {"shell-test"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_NE(err.find("Failed to setup app: error encountered during setup hook: unknown path"), std::string::npos)
      << err;
}

TEST(GtkApp, APluginThatFailsToStartEndsTheRunBeforeAnyWindow) {
  struct Failing : shell::Plugin {
    std::string_view name() const override { return "failing"; }
    shell::Result<void> start(const shell::AppHandle& app) override {
      EXPECT_TRUE(app.window_labels().empty());
      return selvanite::fail("no claim");
    }
  };
  shell::Builder builder;
  builder.plugin(std::make_unique<Failing>());
  bool setup_ran = false;
  builder.setup([&](const shell::AppHandle&) -> shell::Result<void> {
    setup_ran = true;
    return {};
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(builder.run(test_context(), {"shell-test"}), 101);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("error while running Selvanite: no claim"),
            std::string::npos);
  EXPECT_FALSE(setup_ran);
}

}  // namespace
