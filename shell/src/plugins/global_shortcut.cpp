// Global shortcuts on X11: passive key grabs on the root window, on a connection and a thread of
// the plugin's own (every X connection belongs to one thread).
//
// A binding is grabbed once for each combination of the lock modifiers (Caps Lock, Num Lock), so
// it works whatever their state. A grab that another client holds fails with BadAccess; the
// connection routes its errors to a per-display hook instead of the process-wide error handler,
// so the failure is seen by the grab that caused it and nothing else hears of it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/json_reader.h"
#include "base/log.h"
#include "shell/key_codes.h"
#include "shell/plugins.h"

// Last: Xlib's macros (Bool, None, Status) must not reach the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// Xlibint.h's declaration, without the rest of that header (it defines min and max as macros).
extern "C" Bool (*XESetWireToError(Display* display, int error_number,
                                   Bool (*proc)(Display*, XErrorEvent*, xError*)))(Display*, XErrorEvent*, xError*);

namespace shell {
namespace {

namespace reader = selvanite::json_reader;

// Errors of requests on the plugin's connection, collected on its thread.
thread_local std::vector<XErrorEvent>* t_errors = nullptr;

Bool collect_error(Display*, XErrorEvent* event, xError*) {
  if (t_errors != nullptr) t_errors->push_back(*event);
  return False;  // handled here: the process-wide handler never sees it
}

unsigned x_modifiers(std::uint32_t bits) {
  unsigned mask = 0;
  if ((bits & modifier::alt) != 0) mask |= Mod1Mask;
  if ((bits & modifier::ctrl) != 0) mask |= ControlMask;
  if ((bits & modifier::shift) != 0) mask |= ShiftMask;
  if ((bits & modifier::super) != 0) mask |= Mod4Mask;
  return mask;
}

constexpr unsigned binding_mask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

struct Grab {
  Shortcut shortcut;
  unsigned keycode = 0;
  unsigned mask = 0;
  bool pressed = false;
};

using Key = std::pair<std::uint32_t, std::string>;
Key key_of(const Shortcut& shortcut) { return {shortcut.modifiers, shortcut.code}; }

class GlobalShortcutPlugin final : public GlobalShortcut {
 public:
  explicit GlobalShortcutPlugin(ShortcutHandler handler) : m_handler(std::move(handler)) {}

  ~GlobalShortcutPlugin() override { stop(); }

  Result<void> start(const AppHandle& app) override {
    m_app.emplace(app);
    std::array<int, 2> wake{};
    if (pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
      return selvanite::fail("global shortcuts: cannot make a pipe");
    }
    m_wake_read = wake[0];
    m_wake_write = wake[1];
    std::promise<Result<void>> opened;
    auto ready = opened.get_future();
    m_thread = std::thread([this, opened = std::move(opened)]() mutable { run(std::move(opened)); });
    auto result = ready.get();
    if (!result) stop();
    return result;
  }

  Result<void> register_shortcut(const Shortcut& shortcut) override {
    return on_x_thread([this, shortcut] { return grab(shortcut); });
  }

  Result<void> unregister_shortcut(const Shortcut& shortcut) override {
    return on_x_thread([this, shortcut] { return ungrab(shortcut); });
  }

  Result<void> unregister_all() override {
    return on_x_thread([this]() -> Result<void> {
      std::vector<Shortcut> all;
      for (const auto& [key, grab] : m_grabs) all.push_back(grab.shortcut);
      for (const auto& shortcut : all) (void)ungrab(shortcut);
      return {};
    });
  }

  [[nodiscard]] bool is_registered(const Shortcut& shortcut) const override {
    const std::lock_guard lock(m_registered_mutex);
    return m_registered.contains(key_of(shortcut));
  }

  bool handle(PluginCall& call) override {
    const auto command = call.command;
    if (command == "unregister_all") {
      answer(call, unregister_all());
      return true;
    }
    if (command != "register" && command != "register_all" && command != "unregister" && command != "is_registered") {
      return false;
    }
    auto shortcuts = shortcuts_of(call.args);
    if (!shortcuts) {
      call.responder.reject(shortcuts.error().text);
      return true;
    }
    if (command == "is_registered") {
      bool all = !shortcuts->empty();
      for (const auto& shortcut : *shortcuts) all = all && is_registered(shortcut);
      call.responder.answer(all);
      return true;
    }
    Result<void> result;
    for (const auto& shortcut : *shortcuts) {
      result = command == "unregister" ? unregister_shortcut(shortcut) : register_shortcut(shortcut);
      if (!result) break;
    }
    answer(call, result);
    return true;
  }

 private:
  static void answer(PluginCall& call, const Result<void>& result) {
    if (result) call.responder.answer(nullptr);
    else call.responder.reject(result.error().text);
  }

  // {"shortcut": TEXT} or {"shortcuts": [TEXT, ...]}.
  static Result<std::vector<Shortcut>> shortcuts_of(const Json& args) {
    std::vector<Json> texts;
    if (args.is_object() && args.contains("shortcuts") && args["shortcuts"].is_array()) {
      texts = args["shortcuts"].get<std::vector<Json>>();
    } else if (args.is_object() && args.contains("shortcut")) {
      texts.push_back(args["shortcut"]);
    } else {
      return selvanite::fail(reader::missing_field("shortcuts"));
    }
    std::vector<Shortcut> shortcuts;
    for (const Json& text : texts) {
      if (!text.is_string()) return selvanite::fail(reader::invalid_type(text, "a string"));
      auto shortcut = parse_shortcut(text.get<std::string>());
      if (!shortcut) return std::unexpected(shortcut.error());
      shortcuts.push_back(std::move(*shortcut));
    }
    return shortcuts;
  }

  // ---- Work on the plugin's thread ----------------------------------------------------------

  Result<void> on_x_thread(std::function<Result<void>()> work) {
    if (!m_thread.joinable()) return selvanite::fail("global shortcuts are not running");
    if (std::this_thread::get_id() == m_thread.get_id()) return work();  // from the handler
    Job job{std::move(work), {}};
    auto done = job.done.get_future();
    {
      const std::lock_guard lock(m_queue_mutex);
      if (m_stopping) return selvanite::fail("global shortcuts have stopped");
      m_queue.push_back(std::move(job));
    }
    const char byte = 1;
    (void)!write(m_wake_write, &byte, 1);
    return done.get();
  }

  void run(std::promise<Result<void>> opened) {
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr) {
      opened.set_value(selvanite::fail("global shortcuts: cannot open the X display"));
      return;
    }
    std::vector<XErrorEvent> errors;
    t_errors = &errors;
    for (int code = 1; code < 256; ++code) XESetWireToError(m_display, code, collect_error);
    m_errors = &errors;
    m_root = DefaultRootWindow(m_display);
    XDisplayKeycodes(m_display, &m_min_keycode, &m_max_keycode);
    Bool supported = False;
    m_detectable_repeat = XkbSetDetectableAutoRepeat(m_display, True, &supported) && supported;
    update_num_lock();
    XSync(m_display, False);
    opened.set_value({});

    for (;;) {
      run_queued();
      handle_events();
      std::array<pollfd, 2> fds{pollfd{ConnectionNumber(m_display), POLLIN, 0}, pollfd{m_wake_read, POLLIN, 0}};
      if (XPending(m_display) > 0) continue;
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
      if ((fds[1].revents & POLLIN) != 0) {
        std::array<char, 64> drain{};
        while (read(m_wake_read, drain.data(), drain.size()) > 0) {
        }
      }
      const std::lock_guard lock(m_queue_mutex);
      if (m_stopping && m_queue.empty()) break;
    }

    {
      const std::lock_guard lock(m_queue_mutex);
      m_stopping = true;
      for (auto& job : m_queue) job.done.set_value(selvanite::fail("global shortcuts have stopped"));
      m_queue.clear();
    }
    std::vector<Shortcut> all;
    for (const auto& [key, grab] : m_grabs) all.push_back(grab.shortcut);
    for (const auto& shortcut : all) (void)ungrab(shortcut);
    XCloseDisplay(m_display);
    m_display = nullptr;
    t_errors = nullptr;
  }

  void run_queued() {
    for (;;) {
      Job job;
      {
        const std::lock_guard lock(m_queue_mutex);
        if (m_queue.empty()) return;
        job = std::move(m_queue.front());
        m_queue.pop_front();
      }
      job.done.set_value(job.work());
    }
  }

  void update_num_lock() {
    m_num_lock = 0;
    const KeyCode num_lock = XKeysymToKeycode(m_display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(m_display);
    if (map == nullptr) return;
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (num_lock != 0 && map->modifiermap[modifier * map->max_keypermod + k] == num_lock) {
          m_num_lock = 1u << modifier;
        }
      }
    }
    XFreeModifiermap(map);
  }

  [[nodiscard]] std::vector<unsigned> lock_variants() const {
    std::vector<unsigned> variants{0, LockMask};
    if (m_num_lock != 0) {
      variants.push_back(m_num_lock);
      variants.push_back(m_num_lock | LockMask);
    }
    return variants;
  }

  Result<void> grab(const Shortcut& shortcut) {
    const std::string text = shortcut_text(shortcut);
    if (m_grabs.contains(key_of(shortcut))) {
      return selvanite::fail("the shortcut " + text + " is already registered");
    }
    const auto scancode = evdev_scancode(shortcut.code);
    if (!scancode) return selvanite::fail("unknown key \"" + shortcut.code + "\" in " + text);
    const auto keycode = static_cast<int>(*scancode + 8);
    if (keycode < m_min_keycode || keycode > m_max_keycode) {
      return selvanite::fail("the keyboard has no key " + shortcut.code);
    }
    const unsigned mask = x_modifiers(shortcut.modifiers);
    m_errors->clear();
    for (const unsigned variant : lock_variants()) {
      XGrabKey(m_display, keycode, mask | variant, m_root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(m_display, False);
    const bool refused = !m_errors->empty();
    m_errors->clear();
    if (refused) {
      // Give back the variants that did succeed.
      for (const unsigned variant : lock_variants()) {
        XUngrabKey(m_display, keycode, mask | variant, m_root);
      }
      XSync(m_display, False);
      m_errors->clear();
      return selvanite::fail("the shortcut " + text + " is held by another program");
    }
    m_grabs[key_of(shortcut)] = Grab{shortcut, static_cast<unsigned>(keycode), mask};
    const std::lock_guard lock(m_registered_mutex);
    m_registered.insert(key_of(shortcut));
    return {};
  }

  Result<void> ungrab(const Shortcut& shortcut) {
    const auto found = m_grabs.find(key_of(shortcut));
    if (found == m_grabs.end()) {
      return selvanite::fail("the shortcut " + shortcut_text(shortcut) + " is not registered");
    }
    for (const unsigned variant : lock_variants()) {
      XUngrabKey(m_display, static_cast<int>(found->second.keycode), found->second.mask | variant, m_root);
    }
    XSync(m_display, False);
    m_errors->clear();
    m_grabs.erase(found);
    const std::lock_guard lock(m_registered_mutex);
    m_registered.erase(key_of(shortcut));
    return {};
  }

  void handle_events() {
    while (XPending(m_display) > 0) {
      XEvent event;
      XNextEvent(m_display, &event);
      if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        update_num_lock();
      } else if (event.type == KeyPress) {
        on_press(event.xkey);
      } else if (event.type == KeyRelease) {
        if (!m_detectable_repeat && is_repeat(event.xkey)) continue;
        on_release(event.xkey);
      }
    }
  }

  // Without detectable auto-repeat a held key sends release/press pairs with one time stamp: the
  // release is no release (the key is still down), the press that follows is the repeat.
  bool is_repeat(const XKeyEvent& release) {
    if (XEventsQueued(m_display, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(m_display, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
  }

  // Each auto-repeat of a held binding is a press of its own, as a registered hotkey repeats on
  // Windows: holding the key to step through the tables steps on and on.
  void on_press(const XKeyEvent& event) {
    for (auto& [key, grab] : m_grabs) {
      if (grab.keycode != event.keycode || grab.mask != (event.state & binding_mask)) continue;
      grab.pressed = true;
      notify(grab.shortcut, ShortcutState::Pressed);
      return;
    }
  }

  void on_release(const XKeyEvent& event) {
    for (auto& [key, grab] : m_grabs) {
      if (grab.keycode != event.keycode || !grab.pressed) continue;
      grab.pressed = false;
      notify(grab.shortcut, ShortcutState::Released);
      return;
    }
  }

  void notify(const Shortcut& shortcut, ShortcutState state) {
    if (!m_handler || !m_app) return;
    try {
      m_handler(*m_app, shortcut, state);
    } catch (const std::exception& error) {
      selvanite::log_error("global shortcut handler failed", error.what());
    } catch (...) {
      selvanite::log_error("global shortcut handler failed", "unknown exception");
    }
  }

  void stop() {
    if (m_thread.joinable()) {
      {
        const std::lock_guard lock(m_queue_mutex);
        m_stopping = true;
      }
      const char byte = 1;
      (void)!write(m_wake_write, &byte, 1);
      m_thread.join();
    }
    if (m_wake_read >= 0) close(m_wake_read);
    if (m_wake_write >= 0) close(m_wake_write);
    m_wake_read = m_wake_write = -1;
  }

  ShortcutHandler m_handler;
  std::optional<AppHandle> m_app;
  std::thread m_thread;
  int m_wake_read = -1;
  int m_wake_write = -1;

  std::mutex m_queue_mutex;
  struct Job {
    std::function<Result<void>()> work;
    std::promise<Result<void>> done;
  };
  std::deque<Job> m_queue;
  bool m_stopping = false;

  mutable std::mutex m_registered_mutex;
  std::set<Key> m_registered;

  // Owned by the plugin's thread.
  Display* m_display = nullptr;
  ::Window m_root = 0;
  int m_min_keycode = 8;
  int m_max_keycode = 255;
  unsigned m_num_lock = 0;
  bool m_detectable_repeat = false;
  std::vector<XErrorEvent>* m_errors = nullptr;
  std::map<Key, Grab> m_grabs;
};

}  // namespace

std::unique_ptr<GlobalShortcut> make_global_shortcut(ShortcutHandler handler) {
  return std::make_unique<GlobalShortcutPlugin>(std::move(handler));
}

}  // namespace shell
