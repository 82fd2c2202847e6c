#pragma once
// A test of the X11 desktop: one private X session for the suite, and for each test a desktop
// connection of its own, the screen as another client sees it, and fake table clients to open
// windows with.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/desktop.h"
#include "support/outside.h"
#include "support/x_session.h"
#include "tools/fake_table_client.h"

namespace selv_test {

class X11DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Connects the desktop and the outside view (fatal failures when either cannot).
  void SetUp() override;

  [[nodiscard]] static XSession& session() { return *s_session; }
  // Whether the suite's session came up (a suite may make more of its own before its tests).
  [[nodiscard]] static bool has_session() { return s_session != nullptr; }
  // Runs the tests that follow in a session with these options (a window manager of their own, say),
  // starting it unless the session has them already. Before SetUp.
  static void use_session(XSessionOptions options);

  // A fake table client running as a copy named `executable`, started as `argv0` when given.
  std::unique_ptr<tools::FakeTableClient> client(const std::string& executable = "PokerStars.exe",
                                                 const std::string& argv0 = {}, const std::string& class_instance = {});
  // Generous: a loaded machine may keep the window manager waiting for seconds.
  bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Opens a window and waits until the window manager shows it: listed, visible, and framed the
  // same seen from the desktop and from outside.
  desktop::WindowId open(tools::FakeTableClient& c, const std::string& name, const std::string& title, int width = 400,
                         int height = 300);
  // The window as the full listing gives it.
  [[nodiscard]] std::optional<desktop::WindowInfo> listed(desktop::WindowId id);
  // Visibility and frames, inside and out, for failure messages.
  [[nodiscard]] std::string describe(desktop::WindowId id);

  std::unique_ptr<desktop::Desktop> m_desktop;
  std::unique_ptr<x11_testing::Outside> m_outside;

 private:
  static XSession* s_session;
  static XSessionOptions s_options;
};

}  // namespace selv_test
