#pragma once
// Table moves on a real X server (Xvfb + openbox) with a fake table client: a listener that
// watches the moves as the move-hook thread does (optionally snapping each drop), and fixtures
// that open tables, drive the pointer with XTest and read the frames from outside.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/desktop.h"
#include "shell/app.h"
#include "shell/testing/fake_app.h"
#include "support/outside.h"
#include "tiles/tables.h"
#include "tools/fake_table_client.h"

namespace selvanite::tiles::testing {

// Watches the moves on a thread of its own with its own desktop, as the move-hook thread does, so
// that each event is read as soon as it arrives; optionally hands each one to the snap.
class Listener {
 public:
  Listener(const std::string& display, std::optional<shell::AppHandle> snap_to);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  [[nodiscard]] bool watching();
  // The events until a move's end has arrived, or the time is up.
  std::vector<desktop::DesktopEvent> until_end(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

 private:
  void run(const std::string& display, const std::optional<shell::AppHandle>& snap_to);

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::optional<bool> m_ready;
  std::vector<desktop::DesktopEvent> m_events;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class MoveHookX11 : public ::testing::Test {
 protected:
  void SetUp() override;

  static const std::string& display();
  static bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  void listen(std::optional<shell::AppHandle> snap_to = std::nullopt);
  // Opens a table and, once the window manager shows it, puts its frame at `frame`.
  desktop::WindowId open(const std::string& name, const std::string& title, Rect frame);
  // A point on the title bar of a frame, and one in the middle of its client area.
  static desktop::Point title_bar(Rect frame) { return {frame.x + frame.width / 2, frame.y + 6}; }
  static desktop::Point middle(Rect frame) { return {frame.x + frame.width / 2, frame.y + frame.height / 2}; }

  std::unique_ptr<desktop::Desktop> screen;
  std::unique_ptr<x11_testing::Outside> hand;
  std::unique_ptr<tools::FakeTableClient> client;
  std::unique_ptr<Listener> listener;
};

// With the program's states and a grid: the whole screen as one monitor, cut in 2 x 2 cells of
// 960 x 540 (automatic placement off until a test turns it on).
class SnapX11 : public MoveHookX11 {
 protected:
  void SetUp() override;

  // A table of the fake client (640 x 480 with its frame) opened into a cell, fitted to it.
  desktop::WindowId open_in(const std::string& name, const std::string& title, std::size_t cell);
  // The frame a table has once fitted into a cell.
  [[nodiscard]] Rect fitted(desktop::WindowId table, std::size_t cell);

  shell::AppHandle app{std::make_shared<shell::testing::FakeApp>()};
  std::vector<Rect> cells;
};

}  // namespace selvanite::tiles::testing
