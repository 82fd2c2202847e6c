#pragma once
// A private X display for tests: Xvfb on a free display number (1920x1080, 24 bits) with the
// openbox window manager, ended with the object.
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace selv_test {

class XSession {
 public:
  XSession();  // throws std::runtime_error when the display or the window manager does not start
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  [[nodiscard]] const std::string& display() const { return m_display; }

 private:
  int m_xvfb = -1;
  int m_wm = -1;
  std::string m_display;
};

// One display for a whole test binary: add it with ::testing::AddGlobalTestEnvironment (or use
// the main of selv_x_test_main). DISPLAY is set for the test process too.
class XEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
  [[nodiscard]] static const XSession& session();

 private:
  static std::unique_ptr<XSession> s_session;
};

}  // namespace selv_test
