#include "support/x11_desktop_test.h"

#include "desktop/x11.h"

namespace selv_test {

XSession* X11DesktopTest::s_session = nullptr;
XSessionOptions X11DesktopTest::s_options;

void X11DesktopTest::SetUpTestSuite() { s_session = XSession::start(s_options).release(); }

void X11DesktopTest::use_session(XSessionOptions options) {
  if (s_session != nullptr && options == s_options) return;
  delete s_session;
  s_options = options;
  s_session = XSession::start(options).release();
}

void X11DesktopTest::TearDownTestSuite() {
  delete s_session;
  s_session = nullptr;
  // The next suite starts in the usual session, whatever this one chose.
  s_options = {};
}

void X11DesktopTest::SetUp() {
  ASSERT_NE(s_session, nullptr) << "no X session";
  auto connected = desktop::connect_x11(s_session->display());
  ASSERT_TRUE(connected.has_value()) << connected.error().text;
  m_desktop = std::move(*connected);
  m_outside = std::make_unique<x11_testing::Outside>(s_session->display());
  ASSERT_TRUE(m_outside->connected());
}

std::unique_ptr<tools::FakeTableClient> X11DesktopTest::client(const std::string& executable, const std::string& argv0,
                                                               const std::string& class_instance) {
  tools::FakeTableClient::Options options;
  options.executable_name = executable;
  options.argv0 = argv0;
  options.class_instance = class_instance;
  options.display = s_session->display();
  auto started = tools::FakeTableClient::start(options);
  EXPECT_NE(started, nullptr) << executable;
  return started;
}

bool X11DesktopTest::eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return s_session->wait_until(done, timeout);
}

desktop::WindowId X11DesktopTest::open(tools::FakeTableClient& c, const std::string& name, const std::string& title,
                                       int width, int height) {
  const desktop::WindowId id = c.open(name, width, height, title);
  EXPECT_NE(id, 0u) << title;
  const bool shown = eventually([&] {
    const auto info = listed(id);
    return info && info->visible && m_outside->frame_of(id).has_value() &&
           m_desktop->frame(id) == m_outside->frame_of(id);
  });
  EXPECT_TRUE(shown) << title << ": " << describe(id) << " on " << s_session->display() << " "
                     << ::testing::PrintToString(c.lines()) << " listed: " << m_desktop->windows().size();
  return id;
}

std::optional<desktop::WindowInfo> X11DesktopTest::listed(desktop::WindowId id) {
  for (auto& info : m_desktop->windows()) {
    if (info.id == id) return info;
  }
  return std::nullopt;
}

std::string X11DesktopTest::describe(desktop::WindowId id) {
  const auto info = listed(id);
  if (!info) return "not listed";
  const auto text = [](const std::optional<desktop::Rect>& r) {
    return r ? std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) + "x" +
                   std::to_string(r->height)
             : std::string("none");
  };
  return "visible=" + std::to_string(info->visible) + " frame=" + text(info->frame) +
         " outside=" + text(m_outside->frame_of(id));
}

}  // namespace selv_test
