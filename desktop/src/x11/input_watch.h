#pragma once
// Every key and button of every device, observed through XInput2 raw events on the root window,
// and, while asked, held: synchronous passive grabs on each top-level window (the root window's
// children) freeze every press that reaches one, until it is replayed to where it was going or
// dropped. Global hotkeys grabbed on the root window by other clients (the window manager, the
// global-shortcut plugin) are matched before these grabs and keep working.
//
// The watch has an X connection of its own (XCB, which any thread may use), so that its watchdog
// thread can let go of what the owning thread holds: a press left unsettled for 250 ms is
// replayed, and holding ends 1 s after it was last asked for, whatever the owning thread does.
// Presses from the XTEST devices (input that software sends) count as injected.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "desktop/desktop.h"

namespace desktop::x11 {

// How a key repeats while held: the delay before the first repeat and the time between repeats.
struct KeyRepeat {
  std::chrono::milliseconds delay{660};
  std::chrono::milliseconds interval{40};
};
// Asked, on the owning thread, as a key goes down: how it repeats, or none when it does not.
using KeyRepeatReader = std::function<std::optional<KeyRepeat>(std::uint8_t keycode)>;
// The keyboard's own repeat (XKB's repeat controls and per-key repeat), read on that connection.
[[nodiscard]] std::optional<KeyRepeat> key_repeat_of(Display* display, std::uint8_t keycode);

class InputWatch {
 public:
  // Connects to the display and starts observing; an error without XInput 2.2. The server's
  // auto-repeat makes no raw events: while a key that repeats is down (as `repeat` says), the
  // watch reports its press again at the keyboard's pace, as observed presses of their own.
  [[nodiscard]] static selvanite::Result<std::unique_ptr<InputWatch>> open(const std::string& display,
                                                                           KeyRepeatReader repeat = {});
  ~InputWatch();
  InputWatch(const InputWatch&) = delete;
  InputWatch& operator=(const InputWatch&) = delete;

  // The connection's file descriptor, readable when input arrives.
  [[nodiscard]] int fd() const;
  // Turns what arrived into desktop events (observed and held presses, observed releases), and
  // adds the repeats of a held key that are due.
  void read(std::vector<DesktopEvent>& out);
  // When the next repeat of a held key is due; none while no key repeats.
  [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> next_repeat() const;
  selvanite::Result<void> hold(bool on);
  void settle(std::uint64_t held, bool pass);

 private:
  using Clock = std::chrono::steady_clock;
  struct Held {
    std::uint16_t device = 0;
    bool key = false;
    Clock::time_point since;
  };

  // One passive grab: a master keyboard's keys or a master pointer's buttons on one window; every
  // key or button, or one (by keycode or button number).
  struct Grab {
    xcb_window_t window = 0;
    std::uint16_t device = 0;
    bool key = false;
    std::uint32_t detail = 0;
    // clang-tidy 14 reads the defaulted comparison's hidden "< 0" as a null pointer constant.
    auto operator<=>(const Grab&) const = default;  // NOLINT(modernize-use-nullptr)
  };

  // A held key that repeats, owned by the owning thread.
  struct Repeating {
    std::uint8_t keycode = 0;
    DesktopEvent press;
    Clock::time_point next;
    std::chrono::milliseconds interval{};
  };

  InputWatch() = default;
  void read_devices();
  void follow_repeat(const DesktopEvent& observed, std::uint8_t keycode);
  void add_due_repeats(std::vector<DesktopEvent>& out);
  void on_generic(const xcb_ge_generic_event_t* event, std::vector<DesktopEvent>& out);
  // With m_mutex held.
  void grab_tops();
  // Sends the grabs and reads the server's answers: the grabs it refused (another client holds a
  // grab that overlaps, as a window manager does on its frames). Every grab asked is remembered,
  // granted or not, so that it is asked once and given back once.
  std::vector<Grab> take_grabs(const std::vector<Grab>& grabs);
  // Another way to hold what the server refused on a top-level window: the same grab on the
  // windows inside it (the client window in a frame), else one grab per key on the window.
  void grab_instead(const Grab& refused);
  void let_go_of_everything();
  void finish(std::uint64_t held, bool pass);
  void watchdog();

  xcb_connection_t* m_xcb = nullptr;
  xcb_window_t m_root = 0;
  std::uint8_t m_opcode = 0;
  std::set<std::uint16_t> m_xtest;  // the XTEST slave devices
  KeyRepeatReader m_repeat_of;
  std::optional<Repeating> m_repeating;

  std::mutex m_mutex;  // everything below; the watchdog shares it
  std::condition_variable m_changed;
  bool m_holding = false;
  Clock::time_point m_renewed;
  std::vector<std::uint16_t> m_keyboards;  // the master devices
  std::vector<std::uint16_t> m_pointers;
  std::set<Grab> m_grabbed;
  bool m_told_unheld = false;  // a window whose keys cannot be held was logged
  std::map<std::uint64_t, Held> m_held;
  std::uint64_t m_next_held = 1;
  // A pointer whose dropped press keeps its grab active until the buttons are up, and since when.
  std::map<std::uint16_t, Clock::time_point> m_swallowing;
  bool m_stopping = false;
  std::thread m_watchdog;
};

}  // namespace desktop::x11
