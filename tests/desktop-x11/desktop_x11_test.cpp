// The X11 desktop against Xvfb + openbox, with fake table clients as the windows.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <thread>

#include "desktop/x11.h"
#include "support/process.h"
#include "support/x11_desktop_test.h"
#include "tools/fake_table_client.h"

namespace {

using desktop::Monitor;
using desktop::Point;
using desktop::Rect;
using desktop::WindowId;
using desktop::WindowInfo;
using std::chrono::milliseconds;

class DesktopX11 : public selv_test::X11DesktopTest {
 protected:
  void SetUp() override {
    X11DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    // The windows of an earlier test in this process are gone (and the focus has settled).
    ASSERT_TRUE(eventually([&] { return m_desktop->windows(desktop::Facts::state).empty(); }));
  }

  std::vector<WindowId> order_of(const std::vector<WindowId>& ours) {
    std::vector<WindowId> order;
    for (const WindowInfo& info : m_desktop->windows()) {
      if (std::find(ours.begin(), ours.end(), info.id) != ours.end()) {
        order.push_back(info.id);
      }
    }
    return order;
  }

  // Puts a window's frame at `frame` and waits until it is seen there, inside and out.
  void place(WindowId id, Rect frame) {
    ASSERT_TRUE(m_desktop->move_resize(id, frame));
    ASSERT_TRUE(eventually([&] { return m_outside->frame_of(id) == frame && m_desktop->frame(id) == frame; }));
  }
};

// --- Windows, titles, executables ---

struct Listing {
  const char* name;
  const char* executable;  // the file name of the running copy
  const char* argv0;       // empty: the copy's own path
  const char* class_instance;
  std::vector<std::string> setup;  // commands after the window "w" is open
  const char* title;               // as the client sets it (\xNN escapes)
  std::optional<std::string> read_title;
  std::string read_executable;  // "*" + suffix: the copy's path ends with it
};

TEST_F(DesktopX11, ListsWindowsFrontToBackWithTitlesAndExecutables) {
  const Listing cases[] = {
      {"native", "PokerStars.exe", "", "", {}, "PokerStars - Table 1", "PokerStars - Table 1", "*/PokerStars.exe"},
      {"wine",
       "wine64-preloader",
       "C:\\Program Files\\PokerStars\\PokerStars.exe",
       "",
       {},
       "Table 2 - NL",
       "Table 2 - NL",
       "C:\\Program Files\\PokerStars\\PokerStars.exe"},
      {"wine_preloader_32",
       "wine-preloader",
       "C:\\Winamax\\Winamax.exe",
       "",
       {},
       "Winamax Lyon",
       "Winamax Lyon",
       "C:\\Winamax\\Winamax.exe"},
      {"invalid_utf8", "Winamax", "", "", {}, "Winamax \\xff table", "Winamax \xef\xbf\xbd table", "*/Winamax"},
      {"legacy_latin1_title",
       "PokerClient",
       "",
       "",
       {"legacy-title w Caf\\xe9 | NL"},
       "x",
       "Caf\xc3\xa9 | NL",
       "*/PokerClient"},
      // The X server knows which process made the window, _NET_WM_PID or not.
      {"process_known_without_a_pid", "mystery", "", "pokerclient.exe", {"no-pid w"}, "Lobby", "Lobby", "*/mystery"},
  };
  std::vector<std::unique_ptr<tools::FakeTableClient>> clients;
  std::vector<WindowId> ids;
  for (const Listing& c : cases) {
    clients.push_back(client(c.executable, c.argv0, c.class_instance));
    ASSERT_NE(clients.back(), nullptr) << c.name;
    ids.push_back(open(*clients.back(), "w", c.title));
    for (const std::string& command : c.setup) {
      clients.back()->send(command);
    }
    ASSERT_TRUE(clients.back()->sync());
  }
  // Front to back as the server stacks the frames (once the window manager has settled).
  const auto on_screen = [&] {
    std::vector<WindowId> order;
    for (const x11_testing::Window frame : m_outside->mapped_top_levels()) {
      for (const WindowId id : ids) {
        if (m_outside->top_level_of(id) == frame) {
          order.push_back(id);
        }
      }
    }
    return order;
  };
  EXPECT_TRUE(eventually([&] { return on_screen().size() == ids.size() && order_of(ids) == on_screen(); }))
      << ::testing::PrintToString(order_of(ids)) << " vs " << ::testing::PrintToString(on_screen());

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Listing& c = cases[i];
    const auto info = listed(ids[i]);
    ASSERT_TRUE(info.has_value()) << c.name;
    EXPECT_EQ(info->title, c.read_title) << c.name;
    EXPECT_EQ(m_desktop->title(ids[i]), c.read_title) << c.name;
    if (c.read_executable.starts_with("*")) {
      EXPECT_TRUE(info->executable.ends_with(c.read_executable.substr(1))) << c.name << ": " << info->executable;
      EXPECT_EQ(info->executable, clients[i]->path()) << c.name;
    } else {
      EXPECT_EQ(info->executable, c.read_executable) << c.name;
    }
    EXPECT_EQ(m_desktop->executable(ids[i]), info->executable) << c.name;
    EXPECT_EQ(info->process, clients[i]->pid()) << c.name;
    EXPECT_TRUE(info->visible) << c.name;
    EXPECT_EQ(info->owner, desktop::no_window) << c.name;
  }

  // A listing without frames, then the frames of chosen windows, says the same as the full one.
  using desktop::Facts;
  const auto full = m_desktop->windows();
  const auto cheap = m_desktop->windows(Facts::title | Facts::owner | Facts::state | Facts::process);
  ASSERT_EQ(cheap.size(), full.size());
  for (std::size_t i = 0; i < full.size(); ++i) {
    WindowInfo expected = full[i];
    expected.frame = Rect{};
    expected.normal = Rect{};
    EXPECT_EQ(cheap[i], expected) << i;
  }
  std::vector<WindowId> asked{ids[0], 0x7ffffff, ids[2]};
  const auto frames = m_desktop->facts_of(asked, Facts::frame);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0]->frame, listed(ids[0])->frame);
  EXPECT_EQ(frames[1], std::nullopt);
  EXPECT_EQ(frames[2]->frame, listed(ids[2])->frame);
  EXPECT_EQ(frames[2]->title, std::nullopt) << "not asked for";
}

TEST_F(DesktopX11, OwnersAndStatesAsTheWindowManagerKeepsThem) {
  auto c = client();
  const WindowId main = open(*c, "main", "PokerStars - Table 1");
  const WindowId dialog = open(*c, "dialog", "Buy-in");
  const WindowId other = open(*c, "other", "Other");
  c->send("owner dialog main");
  ASSERT_TRUE(c->sync());
  EXPECT_TRUE(eventually([&] { return m_desktop->owner(dialog) == main; }));
  EXPECT_EQ(m_desktop->root_owner(dialog), main);
  EXPECT_EQ(m_desktop->owner(main), desktop::no_window);

  const auto shown = m_desktop->frame(other);
  ASSERT_TRUE(shown);
  c->send("minimise other");
  c->send("maximise main");
  ASSERT_TRUE(eventually([&] {
    const auto o = m_desktop->window(other);
    const auto m = m_desktop->window(main);
    return o && o->minimised && m && m->maximised && m->frame.width >= 1920;
  }));
  const auto minimised = m_desktop->window(other);
  EXPECT_TRUE(minimised->visible) << "a minimised window is still visible, as on Windows";
  EXPECT_EQ(minimised->frame, desktop::minimised_frame);
  // The size it comes back with (placement fits a minimised table from it); where the window
  // manager puts it back is its own choice.
  EXPECT_EQ(std::pair(minimised->normal.width, minimised->normal.height), std::pair(shown->width, shown->height))
      << "the size it comes back with";
  EXPECT_EQ(m_desktop->client_rect(other), std::nullopt);
  const auto maximised = m_desktop->window(main);
  EXPECT_FALSE(maximised->minimised);
  EXPECT_EQ(maximised->normal, maximised->frame);
  // A maximised frame covers the monitor (its edges may reach just beyond it).
  EXPECT_GE(maximised->frame.width, 1920);
  EXPECT_GE(maximised->frame.height, 1060);
}

TEST_F(DesktopX11, FramesIncludeTheDecorations) {
  auto c = client();
  const WindowId id = open(*c, "t", "PokerStars - Table 1", 400, 300);
  const Rect before = *m_desktop->frame(id);
  c->send("move t 300 200 400 300");
  ASSERT_TRUE(c->sync());
  ASSERT_TRUE(eventually([&] {
    const auto ours = m_desktop->frame(id);
    return ours && ours != before && ours == m_outside->frame_of(id);
  })) << describe(id);
  const Rect frame = *m_desktop->frame(id);
  const Rect client_area = *m_desktop->client_rect(id);
  EXPECT_EQ(client_area.width, 400);
  EXPECT_EQ(client_area.height, 300);
  EXPECT_GT(frame.height, client_area.height) << "openbox draws a title bar";
  EXPECT_LE(frame.x, client_area.x);
  EXPECT_LT(frame.y, client_area.y);
  EXPECT_GE(frame.x + frame.width, client_area.x + client_area.width);
  EXPECT_GE(frame.y + frame.height, client_area.y + client_area.height);
  EXPECT_EQ(m_desktop->window(id)->frame, frame);
}

// --- Monitors ---

TEST_F(DesktopX11, MonitorsWithNamesPrimaryFlagAndWorkAreas) {
  const auto single = m_desktop->monitors();
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].rect, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(single[0].work, single[0].rect);
  EXPECT_TRUE(single[0].primary);
  EXPECT_FALSE(single[0].name.empty());

  ASSERT_TRUE(session().split_screen("LEFT-1", "RIGHT-1"));
  // A bar at the bottom of the right half only.
  const x11_testing::Window dock =
      m_outside->open_dock({960, 1040, 960, 40}, {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 960, 1919});
  ASSERT_TRUE(eventually([&] {
    const auto monitors = m_desktop->monitors();
    return std::any_of(monitors.begin(), monitors.end(),
                       [](const Monitor& m) { return m.name == "RIGHT-1" && m.work.height == 1040; });
  }));
  const auto monitors = m_desktop->monitors();
  const auto named = [&](const std::string& name) -> std::optional<Monitor> {
    for (const Monitor& m : monitors) {
      if (m.name == name) {
        return m;
      }
    }
    return std::nullopt;
  };
  const auto left = named("LEFT-1");
  const auto right = named("RIGHT-1");
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->rect, (Rect{0, 0, 960, 1080}));
  EXPECT_EQ(left->work, left->rect) << "the bar lies on the other monitor";
  EXPECT_EQ(right->rect, (Rect{960, 0, 960, 1080}));
  EXPECT_EQ(right->work, (Rect{960, 0, 960, 1040}));
  EXPECT_EQ(std::count_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; }), 1);

  m_outside->destroy(dock);
  session().join_screen("LEFT-1", "RIGHT-1");
  EXPECT_TRUE(eventually([&] { return m_desktop->monitors().size() == 1; }));
}

// A client in a PID namespace of its own (a sandboxed launcher) gives its own number as
// _NET_WM_PID, which here may name another process: the X server knows the client's real one.
TEST_F(DesktopX11, TheExecutableIsTheClientsWhateverNumberItGives) {
  selv_test::Process other({"sleep", "60"}, selv_test::current_environment(), {});
  auto c = client("PokerStars.exe");
  const WindowId w = open(*c, "w", "PokerStars - Table 1");
  c->send("pid w " + std::to_string(other.pid()));
  ASSERT_TRUE(c->sync());
  const auto info = listed(w);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->process, c->pid());
  EXPECT_EQ(info->executable, c->path());
  EXPECT_EQ(m_desktop->executable(w), c->path());
}

// --- Requests ---

TEST_F(DesktopX11, MoveResizeRestoresWithoutActivatingAndPlacesTheFrame) {
  struct Case {
    const char* name;
    const char* before;  // a command for the client, or ""
    Rect target;
  };
  const Case cases[] = {
      {"normal", "", {100, 50, 640, 480}},
      {"minimised", "minimise t", {960, 0, 960, 540}},
      {"maximised", "maximise t", {0, 540, 700, 500}},
      {"negative_size_region", "", {1500, 700, 300, 200}},
  };
  auto c = client();
  const WindowId table = open(*c, "t", "PokerStars - Table 1");
  const WindowId front = open(*c, "front", "Front");
  ASSERT_TRUE(m_desktop->focus(front));
  for (const Case& k : cases) {
    if (*k.before != '\0') {
      c->send(k.before);
      ASSERT_TRUE(eventually([&] {
        const auto info = m_desktop->window(table);
        return info && (info->minimised || info->maximised);
      })) << k.name;
    }
    ASSERT_TRUE(m_desktop->move_resize(table, k.target)) << k.name;
    EXPECT_TRUE(eventually([&] {
      return m_outside->frame_of(table) == k.target && m_desktop->frame(table) == k.target;
    })) << k.name;
    const auto info = m_desktop->window(table);
    EXPECT_FALSE(info->minimised || info->maximised) << k.name;
    EXPECT_EQ(m_desktop->foreground(), front) << k.name << ": the move must not activate\n"
                                              << ::testing::PrintToString(c->lines());
    EXPECT_EQ(order_of({table, front}), (std::vector<WindowId>{front, table})) << k.name << ": nor restack";
  }
  // The client was told its new size.
  const Rect area = *m_desktop->client_rect(table);
  const std::string size = " " + std::to_string(area.width) + " " + std::to_string(area.height) + " ";
  EXPECT_TRUE(eventually([&] {
    const auto lines = c->lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with("configure t ") && line.find(size) != std::string::npos;
    });
  })) << size;
}

TEST_F(DesktopX11, RaiseWithoutFocusAndInsertAfter) {
  auto c = client();
  const WindowId a = open(*c, "a", "A");
  const WindowId b = open(*c, "b", "B");
  const WindowId d = open(*c, "d", "D");
  ASSERT_TRUE(m_desktop->focus(d));
  ASSERT_EQ(order_of({a, b, d}), (std::vector<WindowId>{d, b, a}));

  ASSERT_TRUE(m_desktop->raise_no_focus(a));
  EXPECT_TRUE(eventually([&] { return order_of({a, b, d}) == std::vector<WindowId>{a, d, b}; }));
  EXPECT_EQ(m_desktop->foreground(), d) << "raising must not give the keyboard";
  const auto on_screen = m_outside->mapped_top_levels();
  const auto position = [&](WindowId id) {
    return std::find(on_screen.begin(), on_screen.end(), m_outside->top_level_of(id)) - on_screen.begin();
  };
  EXPECT_LT(position(a), position(d)) << "the frame is in front on the screen too";

  // The front table drops to just behind the rearmost one.
  ASSERT_TRUE(m_desktop->insert_after(a, b));
  EXPECT_TRUE(eventually([&] { return order_of({a, b, d}) == std::vector<WindowId>{d, b, a}; }));
  ASSERT_TRUE(m_desktop->insert_after(b, a));
  EXPECT_TRUE(eventually([&] { return order_of({a, b, d}) == std::vector<WindowId>{d, a, b}; }));
  EXPECT_EQ(m_desktop->foreground(), d);
  EXPECT_FALSE(m_desktop->insert_after(a, a));
}

TEST_F(DesktopX11, FocusHandsTheKeyboardAndForegroundReadsIt) {
  auto c = client();
  const WindowId a = open(*c, "a", "A");
  const WindowId b = open(*c, "b", "B");
  ASSERT_TRUE(m_desktop->focus(b));
  EXPECT_EQ(m_desktop->foreground(), b);
  ASSERT_EQ(order_of({a, b}), (std::vector<WindowId>{b, a}));
  while (c->expect("focus a in", milliseconds(0))) {
  }
  ASSERT_TRUE(m_desktop->focus(a));
  EXPECT_EQ(m_desktop->foreground(), a);
  EXPECT_TRUE(c->expect("focus a in").has_value());
  EXPECT_EQ(order_of({a, b}), (std::vector<WindowId>{a, b})) << "an activated window comes to the front";
  EXPECT_TRUE(m_desktop->focus(a)) << "already in front";

  c->send("minimise b");
  ASSERT_TRUE(eventually([&] { return m_desktop->window(b)->minimised; }));
  ASSERT_TRUE(m_desktop->focus(b));
  EXPECT_EQ(m_desktop->foreground(), b);
  EXPECT_FALSE(m_desktop->window(b)->minimised);

  // Read together with the pointer: the same answers as apart.
  m_outside->move_pointer({321, 234});
  const desktop::Desktop::Glance glance = m_desktop->glance();
  EXPECT_EQ(glance.foreground, b);
  ASSERT_TRUE(glance.pointer.has_value());
  EXPECT_EQ(glance.pointer, m_desktop->pointer());
  EXPECT_EQ(glance.pointer->at, (Point{321, 234}));
}

// --- Pointer, window under a point, pixels ---

TEST_F(DesktopX11, PointerButtonsModifiersAndTheWindowUnderAPoint) {
  auto c = client();
  const WindowId back = open(*c, "back", "Back");
  const WindowId front = open(*c, "front", "Front");
  place(back, {0, 0, 800, 600});
  place(front, {400, 300, 800, 600});
  ASSERT_TRUE(m_desktop->raise_no_focus(front));
  ASSERT_TRUE(eventually([&] { return order_of({back, front}) == std::vector<WindowId>{front, back}; }));
  const Rect front_client = *m_desktop->client_rect(front);

  const struct {
    Point p;
    WindowId window;
  } cases[] = {
      {{100, 100}, back},
      {{front_client.x + 10, front_client.y + 10}, front},
      {{405, 305}, front},  // on the decorations
      {{500, 310}, front},  // on the title bar
      {{1100, 800}, front},
      {{1500, 1000}, desktop::no_window},
      {{1800, 100}, desktop::no_window},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(m_desktop->window_at(k.p), k.window) << k.p.x << "," << k.p.y;
  }

  m_outside->move_pointer({123, 456});
  auto pointer = m_desktop->pointer();
  ASSERT_TRUE(pointer.has_value());
  EXPECT_EQ(pointer->at, (Point{123, 456}));
  EXPECT_FALSE(pointer->left || pointer->right || pointer->middle || pointer->shift || pointer->ctrl);

  m_outside->key("Shift_L", true);
  m_outside->key("Control_L", true);
  m_outside->button(1, true);
  m_outside->button(3, true);
  pointer = m_desktop->pointer();
  EXPECT_TRUE(pointer->left && pointer->right && pointer->shift && pointer->ctrl);
  EXPECT_FALSE(pointer->middle || pointer->alt || pointer->super);
  m_outside->button(3, false);
  m_outside->button(1, false);
  m_outside->key("Control_L", false);
  m_outside->key("Shift_L", false);
  pointer = m_desktop->pointer();
  EXPECT_FALSE(pointer->left || pointer->right || pointer->shift || pointer->ctrl);
}

TEST_F(DesktopX11, ScreenPixelsShowWhatIsDrawn) {
  auto c = client();
  const WindowId red = open(*c, "red", "Red");
  const WindowId blue = open(*c, "blue", "Blue");
  place(red, {0, 0, 400, 300});
  place(blue, {500, 0, 400, 300});
  c->send("paint red c81e1e");
  c->send("paint blue 1e32f0");
  ASSERT_TRUE(c->sync());
  const Rect r = *m_desktop->client_rect(red);
  const Rect b = *m_desktop->client_rect(blue);
  ASSERT_TRUE(eventually([&] {
    const auto p = m_desktop->read_pixels({r.x + 10, r.y + 10, 1, 1});
    return p && p->at(0, 0) == 0xc81e1eu;
  }));
  // One strip across both windows and the gap between them.
  const auto strip = m_desktop->read_pixels({r.x + 10, r.y + 50, b.x + 20 - (r.x + 10), 1});
  ASSERT_TRUE(strip.has_value()) << strip.error().text;
  EXPECT_EQ(strip->height, 1);
  EXPECT_EQ(strip->at(0, 0), 0xc81e1eu);
  EXPECT_EQ(strip->at(strip->width - 1, 0), 0x1e32f0u);

  // A rectangle painted inside a window, as a client draws a lit button.
  c->send("rect red 20 30 10 5 00ff00");
  ASSERT_TRUE(c->sync());
  ASSERT_TRUE(eventually([&] {
    const auto p = m_desktop->read_pixels({r.x + 19, r.y + 32, 12, 1});
    return p && p->at(1, 0) == 0x00ff00u && p->at(10, 0) == 0x00ff00u && p->at(0, 0) == 0xc81e1eu &&
           p->at(11, 0) == 0xc81e1eu;
  }));

  for (const Rect bad : {Rect{1919, 0, 2, 1}, Rect{-1, 0, 1, 1}, Rect{0, 0, 0, 1}, Rect{0, 1079, 1, 2}}) {
    const auto refused = m_desktop->read_pixels(bad);
    EXPECT_FALSE(refused.has_value()) << bad.x << "," << bad.y << " " << bad.width << "x" << bad.height;
  }
}

// With a compositing manager and without one (where the window's covered part is drawn anew).
class OwnPixels : public DesktopX11, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    use_session({.window_manager = true, .compositor = GetParam()});
    DesktopX11::SetUp();
  }
};

// A window's own pixels read through another window over it, an unmanaged one such as an overlay:
// its background where the server draws it, and a rectangle that only its client draws.
TEST_P(OwnPixels, AWindowsOwnPixelsShowThroughAWindowAboveIt) {
  auto c = client();
  const WindowId table = open(*c, "t", "Table");
  place(table, {100, 100, 400, 300});
  c->send("paint t c81e1e");
  c->send("rect t 40 50 30 10 00ff00");
  ASSERT_TRUE(c->sync());
  const Rect area = *m_desktop->client_rect(table);
  const Point lit{area.x + 45, area.y + 55};
  const Point felt{area.x + 120, area.y + 80};
  const Point bare{area.x + 300, area.y + 250};
  ASSERT_TRUE(eventually([&] {
    const auto p = m_desktop->read_pixels({lit.x, lit.y, 1, 1});
    return p && p->at(0, 0) == 0x00ff00u;
  }));
  const auto cover = c->popup("cover", area.x + 20, area.y + 20, 200, 150);
  ASSERT_NE(cover, 0u);
  c->send("paint cover 1e32f0");
  ASSERT_TRUE(c->sync());
  const auto screen_at = [&](Point at) {
    const auto p = m_desktop->read_pixels({at.x, at.y, 1, 1});
    return p ? p->at(0, 0) : 0xffffffffu;
  };
  ASSERT_TRUE(eventually([&] { return screen_at(lit) == 0x1e32f0u && screen_at(felt) == 0x1e32f0u; }))
      << "the screen shows the window above";

  const std::vector<Rect> areas{{lit.x, lit.y, 1, 1},
                                {felt.x, felt.y, 2, 1},
                                {bare.x, bare.y, 1, 1},
                                {area.x - 1, area.y + 30, 2, 1},  // half off the window: the screen
                                {lit.x, lit.y, 0, 1}};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first read" : "read again");
    const auto read = m_desktop->read_window_pixels(table, areas);
    ASSERT_EQ(read.size(), areas.size());
    ASSERT_TRUE(read[0].has_value()) << read[0].error().text;
    EXPECT_EQ(read[0]->at(0, 0), 0x00ff00u) << std::hex << read[0]->at(0, 0) << ": drawn by the client";
    ASSERT_TRUE(read[1].has_value()) << read[1].error().text;
    EXPECT_EQ(read[1]->width, 2);
    EXPECT_EQ(read[1]->at(0, 0), 0xc81e1eu) << std::hex << read[1]->at(0, 0) << ": its background";
    EXPECT_EQ(read[1]->at(1, 0), 0xc81e1eu);
    ASSERT_TRUE(read[2].has_value()) << read[2].error().text;
    EXPECT_EQ(read[2]->at(0, 0), 0xc81e1eu);
    ASSERT_TRUE(read[3].has_value()) << read[3].error().text;
    EXPECT_EQ(read[3]->at(1, 0), 0xc81e1eu);
    EXPECT_FALSE(read[4].has_value()) << "an empty rectangle";
  }
  EXPECT_EQ(screen_at(lit), 0x1e32f0u) << "the screen still shows the window above";
  EXPECT_TRUE(m_desktop->read_window_pixels(0x7ffffff0u, areas)[0].has_value()) << "a window that is gone: the screen";
}

INSTANTIATE_TEST_SUITE_P(DesktopX11, OwnPixels, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Composited" : "Bare"; });

TEST_F(DesktopX11, PostedClicksReachTheWindowAsProgramInput) {
  auto c = client();
  const WindowId table = open(*c, "t", "PokerStars - Table 1");
  place(table, {200, 100, 640, 480});
  const Rect area = *m_desktop->client_rect(table);
  const Point at{area.x + 30, area.y + 40};
  ASSERT_TRUE(m_desktop->post_mouse(table, desktop::MouseMessage::move, at).has_value());
  ASSERT_TRUE(m_desktop->post_mouse(table, desktop::MouseMessage::left_down, at).has_value());
  ASSERT_TRUE(m_desktop->post_mouse(table, desktop::MouseMessage::left_up, at).has_value());
  const std::string tail = " " + std::to_string(at.x) + " " + std::to_string(at.y) + " send_event=1";
  EXPECT_EQ(c->expect("motion t"), "motion t 30 40 send_event=1");
  EXPECT_EQ(c->expect("button t press"), "button t press 1 30 40" + tail);
  EXPECT_EQ(c->expect("button t release"), "button t release 1 30 40" + tail);
}

TEST_F(DesktopX11, FlashNoticesWhenAWindowAsksForAttention) {
  auto c = client();
  const WindowId quiet = open(*c, "quiet", "Quiet");
  const WindowId waiting = open(*c, "waiting", "Waiting");
  ASSERT_TRUE(m_desktop->watch(desktop::Watch::flashes).has_value());
  EXPECT_TRUE(m_desktop->take_events().empty());

  c->send("urgent waiting on");
  ASSERT_TRUE(m_desktop->wait_for_events(milliseconds(5000)));
  std::vector<desktop::DesktopEvent> events;
  eventually([&] {
    auto more = m_desktop->take_events();
    events.insert(events.end(), more.begin(), more.end());
    return !events.empty();
  });
  ASSERT_EQ(events.size(), 1u) << "the hint and the state together are one notice";
  EXPECT_EQ(events[0].kind, desktop::EventKind::flash);
  EXPECT_EQ(events[0].window, waiting);

  // Off and on again: a second notice. A window opened later is followed too.
  c->send("urgent waiting off");
  ASSERT_TRUE(c->sync());
  // A notice is a change from off to on: let the desktop see the flag down (a round trip brings
  // in what the server sent it) before it goes up again.
  (void)m_desktop->foreground();
  EXPECT_TRUE(m_desktop->take_events().empty());
  const WindowId later = open(*c, "later", "Later");
  c->send("urgent later on");
  c->send("urgent waiting on");
  std::vector<WindowId> flashed;
  EXPECT_TRUE(eventually([&] {
    for (const auto& e : m_desktop->take_events()) {
      flashed.push_back(e.window);
    }
    return flashed.size() >= 2;
  }));
  std::sort(flashed.begin(), flashed.end());
  EXPECT_EQ(flashed, (std::vector<WindowId>{std::min(later, waiting), std::max(later, waiting)}));
  EXPECT_EQ(std::count(flashed.begin(), flashed.end(), quiet), 0);

  EXPECT_TRUE(m_desktop->watch(desktop::Watch::flashes | desktop::Watch::input).has_value());
  EXPECT_TRUE(m_desktop->watch(desktop::Watch::flashes | desktop::Watch::move_size).has_value());
}

// A loop that sleeps until something it looks at changes: each watch of changes reports its own
// kind of change (one notice, however many changes wait) and nothing else.
TEST_F(DesktopX11, ChangesAreReportedForWhatIsWatchedOnly) {
  using desktop::Watch;
  auto c = client();
  const WindowId a = open(*c, "a", "A");
  const WindowId b = open(*c, "b", "B");
  auto other = desktop::connect_x11(session().display());
  ASSERT_TRUE(other);
  const Rect a_frame = *m_desktop->frame(a);
  int step = 0;
  enum Act { focus, button, motion, move, title };
  const auto act = [&](Act what) {
    ++step;
    switch (what) {
      case focus: ASSERT_TRUE((*other)->focus(step % 2 == 0 ? a : b)); break;
      case button:  // the wheel over A: no focus change, no raise
        m_outside->button(4, true);
        m_outside->button(4, false);
        break;
      case motion: m_outside->move_pointer({a_frame.x + 50 + step, a_frame.y + 60}); break;
      case move: c->send("move b " + std::to_string(600 + step) + " 300 300 200"); break;
      case title: c->send("title a Title " + std::to_string(step)); break;
    }
    ASSERT_TRUE(c->sync());
  };
  struct Case {
    Watch watch;
    Act act;
    bool reported;
  };
  const Case cases[] = {
      {Watch::foreground, focus, true}, {Watch::foreground, button, false}, {Watch::foreground, motion, false},
      {Watch::foreground, move, false}, {Watch::buttons, button, true},     {Watch::buttons, motion, false},
      {Watch::buttons, focus, false},   {Watch::motion, motion, true},      {Watch::motion, button, false},
      {Watch::motion, move, false},     {Watch::foreground, title, false},
  };
  m_outside->move_pointer({a_frame.x + 50, a_frame.y + 60});
  for (const Case& each : cases) {
    SCOPED_TRACE("watch " + std::to_string(static_cast<unsigned>(each.watch)) + ", act " +
                 std::to_string(static_cast<int>(each.act)));
    ASSERT_TRUE(m_desktop->watch(each.watch).has_value());
    // What earlier steps brought about has arrived and gone.
    (void)m_desktop->wait_for_events(milliseconds(200));
    (void)m_desktop->take_events();
    act(each.act);
    if (!each.reported) {
      act(each.act);
      EXPECT_FALSE(m_desktop->wait_for_events(milliseconds(300)));
      EXPECT_TRUE(m_desktop->take_events().empty());
      continue;
    }
    act(each.act);  // two changes, one notice
    ASSERT_TRUE(m_desktop->wait_for_events(milliseconds(5000)));
    std::this_thread::sleep_for(milliseconds(300));  // the second change has come in too
    const auto events = m_desktop->take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, desktop::EventKind::changed);
  }
  ASSERT_TRUE(m_desktop->watch(Watch::none).has_value());
}

// --- The server's stacking, unmanaged windows ---

TEST_F(DesktopX11, StackingOrderHoldsUnmanagedWindowsAndRestacksThemAboveAFrame) {
  auto c = client();
  const WindowId low = open(*c, "low", "Low");
  const WindowId high = open(*c, "high", "High");
  ASSERT_TRUE(m_desktop->focus(high));
  const WindowId popup = c->popup("pop", 50, 60, 200, 100);
  ASSERT_NE(popup, desktop::no_window);
  const auto position = [&](WindowId client) -> std::ptrdiff_t {
    const auto order = m_desktop->stacking_order();
    const auto at =
        std::find_if(order.begin(), order.end(), [&](const desktop::StackedWindow& w) { return w.client == client; });
    return at == order.end() ? -1 : at - order.begin();
  };
  ASSERT_TRUE(eventually([&] { return position(popup) == 0 && position(high) >= 0 && position(low) >= 0; }));
  EXPECT_LT(position(high), position(low));
  for (const auto& w : m_desktop->stacking_order()) {
    if (w.client == popup) {
      EXPECT_TRUE(w.unmanaged && w.viewable);
      EXPECT_EQ(w.top, popup);
    }
    if (w.client == low) {
      EXPECT_FALSE(w.unmanaged);
      EXPECT_EQ(w.top, m_outside->top_level_of(low)) << "a managed window stands in its frame";
    }
  }
  const auto managed = m_desktop->windows();
  EXPECT_TRUE(std::none_of(managed.begin(), managed.end(), [&](const WindowInfo& info) { return info.id == popup; }))
      << "the window manager's list leaves unmanaged windows out";

  // Right above the lower frame: between the two managed windows, and seen so from outside.
  ASSERT_TRUE(m_desktop->restack_above(popup, low));
  EXPECT_TRUE(eventually([&] { return position(popup) == position(low) - 1; }));
  EXPECT_LT(position(high), position(popup));
  const auto on_screen = m_outside->mapped_top_levels();
  const auto outside = [&](std::uint64_t id) {
    return std::find(on_screen.begin(), on_screen.end(), m_outside->top_level_of(id)) - on_screen.begin();
  };
  EXPECT_EQ(outside(popup) + 1, outside(low));
  EXPECT_FALSE(m_desktop->restack_above(popup, popup));
}

TEST_F(DesktopX11, ShownClientAreasLeaveOutMinimisedAndHiddenWindows) {
  auto c = client();
  const WindowId shown = open(*c, "shown", "Shown");
  const WindowId small = open(*c, "small", "Small");
  place(shown, {100, 100, 500, 400});
  const WindowId popup = c->popup("pop", 30, 40, 120, 80);
  const std::vector<WindowId> ids{shown, small, popup};
  std::vector<std::optional<Rect>> areas;
  ASSERT_TRUE(eventually([&] {
    areas = m_desktop->shown_client_rects(ids);
    return areas[0] == m_desktop->client_rect(shown) && areas[1].has_value() && areas[2].has_value();
  }));
  EXPECT_EQ(areas[2], (Rect{30, 40, 120, 80}));

  c->send("minimise small");
  EXPECT_TRUE(eventually([&] { return !m_desktop->shown_client_rects(ids)[1].has_value(); }));
  c->send("desktop shown 1");
  EXPECT_TRUE(eventually([&] { return !m_desktop->shown_client_rects(ids)[0].has_value(); }))
      << "a window on another desktop is not shown";
  EXPECT_TRUE(m_desktop->window(shown)->visible) << "yet the window manager still lists it as visible";
  EXPECT_TRUE(m_desktop->shown_client_rects(ids)[2].has_value());
}

TEST_F(DesktopX11, StructureWatchSeesTopLevelWindowsChange) {
  auto c = client();
  const WindowId table = open(*c, "t", "T");
  ASSERT_TRUE(m_desktop->watch(desktop::Watch::structure).has_value());
  (void)m_desktop->take_events();
  ASSERT_TRUE(m_desktop->move_resize(table, {200, 150, 400, 300}));
  const auto frame = m_outside->top_level_of(table);
  const auto restacked_frame = [&] {
    for (const auto& event : m_desktop->take_events()) {
      if (event.kind == desktop::EventKind::restacked && event.window == frame) return true;
    }
    return false;
  };
  EXPECT_TRUE(eventually(restacked_frame)) << "a move of the frame";
  const WindowId popup = c->popup("pop", 0, 0, 50, 50);
  EXPECT_TRUE(eventually([&] {
    for (const auto& event : m_desktop->take_events()) {
      if (event.kind == desktop::EventKind::restacked && event.window == popup) return true;
    }
    return false;
  })) << "an unmanaged window shown";
  ASSERT_TRUE(m_desktop->watch(desktop::Watch::none).has_value());
  c->send("move pop 10 10 60 60");
  ASSERT_TRUE(c->sync());
  EXPECT_FALSE(m_desktop->wait_for_events(milliseconds(200)));
}

// A loop that rests until a title matters: the followed windows' new titles and states are
// reported (one notice per window, however many changes wait), no other window's, and only
// while the structure is watched.
TEST_F(DesktopX11, FollowedTitlesAndStatesAreReported) {
  auto c = client();
  const WindowId a = open(*c, "a", "A");
  const WindowId b = open(*c, "b", "B");
  ASSERT_TRUE(m_desktop->watch(desktop::Watch::structure).has_value());
  // The windows reported retitled once everything sent so far has come in.
  const auto retitled = [&] {
    EXPECT_TRUE(c->sync());
    (void)m_desktop->foreground();  // a round trip brings in what the server sent before it
    std::vector<WindowId> windows;
    for (const auto& event : m_desktop->take_events()) {
      if (event.kind == desktop::EventKind::retitled) windows.push_back(event.window);
    }
    return windows;
  };
  (void)retitled();
  // The client's own changes have all come in once retitled() returns; the window manager's come
  // in a moment later.
  const struct {
    const char* step;
    std::vector<WindowId> followed;
    std::vector<std::string> commands;
    std::vector<WindowId> reported;
    bool by_window_manager;
  } steps[] = {
      {"new titles", {a}, {"title a A2", "title a A3"}, {a}, false},
      {"a window not followed", {a}, {"title b B2"}, {}, false},
      {"a title set the old way", {a}, {"legacy-title a A4"}, {a}, false},
      {"the followed windows replaced", {b}, {"title a A5", "title b B3"}, {b}, false},
      {"none followed", {}, {"title b B4"}, {}, false},
      {"a new state", {a}, {"minimise a"}, {a}, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    ASSERT_TRUE(m_desktop->follow_titles(step.followed));
    (void)m_desktop->foreground();  // the server has taken the following before the client acts
    for (const std::string& command : step.commands) c->send(command);
    if (!step.by_window_manager) {
      EXPECT_EQ(retitled(), step.reported);
      continue;
    }
    std::vector<WindowId> seen;
    EXPECT_TRUE(eventually([&] {
      const auto more = retitled();
      seen.insert(seen.end(), more.begin(), more.end());
      return !seen.empty();
    }));
    std::this_thread::sleep_for(milliseconds(300));  // the rest of the window manager's changes
    const auto more = retitled();
    seen.insert(seen.end(), more.begin(), more.end());
    EXPECT_TRUE(std::ranges::all_of(seen, [&](WindowId w) { return w == a; }));
  }
  ASSERT_TRUE(m_desktop->follow_titles(std::vector<WindowId>{b}));
  ASSERT_TRUE(m_desktop->watch(desktop::Watch::none).has_value());
  (void)m_desktop->foreground();
  c->send("title b B5");
  EXPECT_TRUE(retitled().empty()) << "the structure is not watched";
}

// A client that sizes its own window: the window manager sizes the frame and then the window in
// it, and the window's own change is reported for the followed windows, while the structure is
// watched. A frame moved with the window's size kept sends the window only a synthetic notice,
// which is not reported (a dragged table is followed by its frame's changes alone).
TEST_F(DesktopX11, FollowedWindowsOwnSizesAreReported) {
  auto c = client();
  const WindowId a = open(*c, "a", "A");
  const WindowId b = open(*c, "b", "B");
  place(a, {100, 100, 400, 300});
  place(b, {600, 100, 400, 300});
  ASSERT_TRUE(m_desktop->watch(desktop::Watch::structure).has_value());
  ASSERT_TRUE(m_desktop->follow_sizes(std::vector<WindowId>{a}));
  (void)m_desktop->foreground();  // the server has taken the following before the client acts
  std::vector<desktop::DesktopEvent> seen = m_desktop->take_events();
  // Waits until the window has this width, with every event up to then in `seen`.
  const auto sized_to = [&](WindowId window, std::int32_t width) {
    return eventually([&] {
      const auto area = m_desktop->client_rect(window);
      const auto more = m_desktop->take_events();
      seen.insert(seen.end(), more.begin(), more.end());
      return area && area->width == width;
    });
  };
  const auto resized = [&](WindowId window) {
    return std::ranges::count_if(seen, [&](const desktop::DesktopEvent& e) {
      return e.kind == desktop::EventKind::resized && e.window == window;
    });
  };

  seen.clear();
  c->send("resize a 300 200");
  ASSERT_TRUE(sized_to(a, 300));
  EXPECT_GT(resized(a), 0) << "shrunk";

  seen.clear();
  c->send("resize b 300 200");
  c->send("resize a 500 350");
  ASSERT_TRUE(sized_to(b, 300));
  ASSERT_TRUE(sized_to(a, 500));
  EXPECT_GT(resized(a), 0) << "grown";
  EXPECT_EQ(resized(b), 0) << "a window not followed";

  seen.clear();
  const Rect from = *m_outside->frame_of(a);
  const Rect moved{from.x + 50, from.y + 60, from.width, from.height};
  ASSERT_TRUE(m_desktop->move_resize(a, moved));
  ASSERT_TRUE(eventually([&] {
    const auto more = m_desktop->take_events();
    seen.insert(seen.end(), more.begin(), more.end());
    return m_outside->frame_of(a) == moved;
  }));
  (void)m_desktop->foreground();
  const auto more = m_desktop->take_events();
  seen.insert(seen.end(), more.begin(), more.end());
  EXPECT_EQ(resized(a), 0) << "moved with its frame";

  ASSERT_TRUE(m_desktop->follow_sizes(std::vector<WindowId>{}));
  (void)m_desktop->foreground();
  seen.clear();
  c->send("resize a 300 200");
  ASSERT_TRUE(sized_to(a, 300));
  EXPECT_EQ(resized(a), 0) << "no longer followed";
  ASSERT_TRUE(m_desktop->watch(desktop::Watch::none).has_value());
}

// --- Windows that vanish ---

TEST_F(DesktopX11, VanishedWindowsAnswerNoneAndNothingBreaks) {
  auto c = client();
  const WindowId kept = open(*c, "kept", "Kept");
  const WindowId gone = open(*c, "gone", "Gone");
  c->send("close gone");
  ASSERT_TRUE(c->expect("closed gone").has_value());
  for (const WindowId id : {gone, WindowId{0x7ffffff}, WindowId{0x1'0000'0000}, desktop::no_window}) {
    EXPECT_FALSE(m_desktop->exists(id));
    EXPECT_EQ(m_desktop->window(id), std::nullopt);
    EXPECT_EQ(m_desktop->title(id), std::nullopt);
    EXPECT_EQ(m_desktop->frame(id), std::nullopt);
    EXPECT_EQ(m_desktop->client_rect(id), std::nullopt);
    EXPECT_EQ(m_desktop->owner(id), desktop::no_window);
    EXPECT_EQ(m_desktop->root_owner(id), desktop::no_window);
    EXPECT_EQ(m_desktop->executable(id), "");
    EXPECT_FALSE(m_desktop->move_resize(id, {0, 0, 100, 100}));
    EXPECT_FALSE(m_desktop->raise_no_focus(id));
    EXPECT_FALSE(m_desktop->insert_after(id, kept));
    EXPECT_FALSE(m_desktop->insert_after(kept, id));
    EXPECT_FALSE(m_desktop->focus(id));
    EXPECT_FALSE(m_desktop->restack_above(id, kept));
    EXPECT_FALSE(m_desktop->restack_above(kept, id));
    EXPECT_EQ(m_desktop->shown_client_rects(std::vector<WindowId>{id}), std::vector<std::optional<Rect>>{std::nullopt});
    EXPECT_FALSE(m_desktop->post_mouse(id, desktop::MouseMessage::left_down, {1, 1}).has_value());
  }
  // A whole client that dies: its windows leave the listing; the connection goes on working.
  auto doomed = client("Winamax");
  const WindowId orphan = open(*doomed, "w", "Winamax Lyon");
  ::kill(doomed->pid(), SIGKILL);
  EXPECT_TRUE(eventually([&] { return !listed(orphan).has_value(); }));
  EXPECT_TRUE(listed(kept).has_value());
}

}  // namespace
