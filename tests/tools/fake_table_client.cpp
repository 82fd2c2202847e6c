// A stand-in for a poker client: plain Xlib windows with given titles that record the input and
// the moves they receive. Tests run copies of it named like the real clients' executables.
//
// Commands, one per line on standard input (also accepted as command-line arguments, run first):
//   open NAME WIDTH HEIGHT TITLE...    a new window at (0, 0); answers "opened NAME 0xID"
//   popup NAME X Y WIDTH HEIGHT        an unmanaged (override-redirect) window, shown at once;
//                                      answers "opened NAME 0xID"
//   close NAME                         answers "closed NAME"
//   title NAME TITLE...                sets _NET_WM_NAME and WM_NAME
//   legacy-title NAME TITLE...         sets WM_NAME only (Latin-1) and removes _NET_WM_NAME
//   move NAME X Y WIDTH HEIGHT         moves the window itself, as a client may
//   resize NAME WIDTH HEIGHT           sizes the window itself, leaving its place to the window manager
//   urgent NAME on|off                 the urgency hint and the demands-attention state
//   flash NAME                         asks for the demands-attention state as Wine does: a request
//                                      to the root with the SubstructureNotify mask alone
//   fixed NAME                         equal minimum and maximum sizes in WM_NORMAL_HINTS, the size
//                                      the window has, as Wine gives a table without a sizing border;
//                                      set again to each new size, as Wine does
//   owner NAME OWNER                   WM_TRANSIENT_FOR (OWNER "none" clears it)
//   minimise NAME | maximise NAME      asks the window manager
//   above NAME                         asks the window manager to keep it above the ordinary windows
//   desktop NAME N                     asks the window manager to move it to virtual desktop N
//   paint NAME RRGGBB                  fills the window with one colour
//   rect NAME X Y WIDTH HEIGHT RRGGBB  fills a rectangle of the window (kept, drawn again on exposure)
//   no-pid NAME                        removes _NET_WM_PID (the class name is then all there is)
//   pid NAME N                         sets _NET_WM_PID to N (a sandboxed client's own number)
//   sync                               answers "synced" once the server has everything
//   quit
// TITLE may hold \xNN escapes for raw bytes (for titles that are not valid UTF-8).
// Reports, one per line on standard output (and in --log FILE when given):
//   configure NAME X Y WIDTH HEIGHT synthetic=0|1
//   button NAME press|release BUTTON X Y ROOTX ROOTY send_event=0|1
//   motion NAME X Y send_event=0|1
//   key NAME press|release KEYCODE send_event=0|1
//   focus NAME in|out
//   error TEXT
// Options: --log FILE, --class INSTANCE (WM_CLASS instance; default: the executable's file name).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Client {
  Display* display = nullptr;
  Window root = 0;
  std::string instance;
  std::ofstream log;
  std::map<std::string, Window> windows;
  struct Filled {
    int x, y, width, height;
    unsigned long colour;
  };
  std::map<Window, std::vector<Filled>> rects;  // drawn in order, later over earlier
  std::set<Window> fixed;                       // windows whose size hints follow their size
  GC gc = nullptr;
  std::string pending_input;  // bytes of standard input not yet ended by a line break
  bool quit = false;

  Atom atom(const char* name) const { return XInternAtom(display, name, False); }

  void report(const std::string& line) {
    std::cout << line << '\n' << std::flush;
    if (log.is_open()) {
      log << line << '\n' << std::flush;
    }
  }

  std::string name_of(Window w) const {
    for (const auto& [name, window] : windows) {
      if (window == w) {
        return name;
      }
    }
    return "?";
  }

  Window find(const std::string& name) {
    const auto it = windows.find(name);
    if (it == windows.end()) {
      report("error no window " + name);
      return 0;
    }
    return it->second;
  }

  void set_title(Window w, const std::string& title) {
    XChangeProperty(display, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XChangeProperty(display, w, XA_WM_NAME, atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  }

  void send_state(Window w, long action, Atom first, Atom second,
                  long mask = SubstructureRedirectMask | SubstructureNotifyMask) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = action;
    event.xclient.data.l[1] = static_cast<long>(first);
    event.xclient.data.l[2] = static_cast<long>(second);
    event.xclient.data.l[3] = 1;  // an application asks
    XSendEvent(display, root, False, mask, &event);
  }

  // Equal minimum and maximum sizes of this size.
  void fix_size(Window w, int width, int height) {
    XSizeHints size{};
    size.flags = USPosition | PPosition | PMinSize | PMaxSize;
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    XSetWMNormalHints(display, w, &size);
  }

  void open(const std::string& name, int width, int height, const std::string& title) {
    const Window w = XCreateSimpleWindow(display, root, 0, 0, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, 0, 0x202020);
    XSelectInput(display, w,
                 KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     StructureNotifyMask | FocusChangeMask | ExposureMask);
    set_title(w, title);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XClassHint hint{const_cast<char*>(instance.c_str()), const_cast<char*>("FakeTableClient")};
    XSetClassHint(display, w, &hint);
    XWMHints wm_hints{};
    wm_hints.flags = InputHint | StateHint;
    wm_hints.input = True;
    wm_hints.initial_state = NormalState;
    XSetWMHints(display, w, &wm_hints);
    Atom delete_window = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(display, w, &delete_window, 1);
    // Ask to be placed where we say, as table clients do.
    XSizeHints size{};
    size.flags = USPosition | PPosition;
    XSetWMNormalHints(display, w, &size);
    XMapWindow(display, w);
    windows[name] = w;
    XSync(display, False);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", w);
    report("opened " + name + " " + id);
  }

  void popup(const std::string& name, int x, int y, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x204060;
    const Window w =
        XCreateWindow(display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XSelectInput(display, w, ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapRaised(display, w);
    windows[name] = w;
    XSync(display, False);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", w);
    report("opened " + name + " " + id);
  }

  void close(const std::string& name) {
    if (const Window w = find(name)) {
      XDestroyWindow(display, w);
      windows.erase(name);
      rects.erase(w);
      XSync(display, False);
      report("closed " + name);
    }
  }

  void urgent(Window w, bool on) {
    XWMHints* hints = XGetWMHints(display, w);
    XWMHints copy = hints != nullptr ? *hints : XWMHints{};
    if (hints != nullptr) {
      XFree(hints);
    }
    copy.flags = on ? (copy.flags | XUrgencyHint) : (copy.flags & ~XUrgencyHint);
    XSetWMHints(display, w, &copy);
    send_state(w, on ? 1 : 0, atom("_NET_WM_STATE_DEMANDS_ATTENTION"), 0);
  }

  void draw(Window w) {
    if (gc == nullptr) gc = XCreateGC(display, w, 0, nullptr);
    for (const Filled& r : rects[w]) {
      XSetForeground(display, gc, r.colour);
      XFillRectangle(display, w, gc, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
    }
  }

  void run(const std::string& line);
  void handle(const XEvent& event);
};

// "\xNN" escapes become raw bytes.
std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out.push_back(static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The rest of the line after the words already read, without the blank before it.
std::string rest(std::istringstream& in) {
  std::string text;
  std::getline(in, text);
  if (!text.empty() && text.front() == ' ') {
    text.erase(0, 1);
  }
  return unescape(text);
}

void Client::run(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  std::string name;
  in >> command;
  if (command.empty()) {
    return;
  }
  if (command == "sync") {
    XSync(display, False);
    report("synced");
    return;
  }
  if (command == "quit") {
    quit = true;
    return;
  }
  in >> name;
  if (command == "open") {
    int width = 0;
    int height = 0;
    in >> width >> height;
    if (name.empty() || width <= 0 || height <= 0) {
      report("error bad open: " + line);
      return;
    }
    open(name, width, height, rest(in));
    return;
  }
  if (command == "popup") {
    int x = 0, y = 0, width = 0, height = 0;
    in >> x >> y >> width >> height;
    if (name.empty() || width <= 0 || height <= 0) {
      report("error bad popup: " + line);
      return;
    }
    popup(name, x, y, width, height);
    return;
  }
  if (command == "close") {
    close(name);
    return;
  }
  const Window w = find(name);
  if (w == 0) {
    return;
  }
  if (command == "title") {
    set_title(w, rest(in));
  } else if (command == "legacy-title") {
    const std::string title = rest(in);
    XDeleteProperty(display, w, atom("_NET_WM_NAME"));
    XChangeProperty(display, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  } else if (command == "move") {
    int x = 0, y = 0, width = 0, height = 0;
    in >> x >> y >> width >> height;
    XMoveResizeWindow(display, w, x, y, static_cast<unsigned>(std::max(1, width)),
                      static_cast<unsigned>(std::max(1, height)));
  } else if (command == "resize") {
    int width = 0, height = 0;
    in >> width >> height;
    XResizeWindow(display, w, static_cast<unsigned>(std::max(1, width)), static_cast<unsigned>(std::max(1, height)));
  } else if (command == "urgent") {
    std::string on;
    in >> on;
    urgent(w, on == "on");
  } else if (command == "owner") {
    std::string owner;
    in >> owner;
    if (owner == "none") {
      XDeleteProperty(display, w, XA_WM_TRANSIENT_FOR);
    } else if (const Window o = find(owner)) {
      XSetTransientForHint(display, w, o);
    }
  } else if (command == "minimise") {
    XIconifyWindow(display, w, DefaultScreen(display));
  } else if (command == "above") {
    send_state(w, 1, atom("_NET_WM_STATE_ABOVE"), 0);
  } else if (command == "maximise") {
    send_state(w, 1, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
  } else if (command == "desktop") {
    long number = 0;
    in >> number;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = atom("_NET_WM_DESKTOP");
    event.xclient.format = 32;
    event.xclient.data.l[0] = number;
    event.xclient.data.l[1] = 2;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else if (command == "paint") {
    std::string colour;
    in >> colour;
    XSetWindowBackground(display, w, std::strtoul(colour.c_str(), nullptr, 16));
    XClearWindow(display, w);
  } else if (command == "rect") {
    Filled r{};
    std::string colour;
    in >> r.x >> r.y >> r.width >> r.height >> colour;
    r.colour = std::strtoul(colour.c_str(), nullptr, 16);
    rects[w].push_back(r);
    draw(w);
  } else if (command == "flash") {
    send_state(w, 1, atom("_NET_WM_STATE_DEMANDS_ATTENTION"), 0, SubstructureNotifyMask);
  } else if (command == "fixed") {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, w, &attributes) != 0) {
      fixed.insert(w);
      fix_size(w, attributes.width, attributes.height);
    }
  } else if (command == "pid") {
    long number = 0;
    in >> number;
    XChangeProperty(display, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&number), 1);
  } else if (command == "no-pid") {
    XDeleteProperty(display, w, atom("_NET_WM_PID"));
  } else {
    report("error unknown command: " + line);
    return;
  }
  XFlush(display);
}

void Client::handle(const XEvent& event) {
  const std::string name = name_of(event.xany.window);
  const std::string sent = std::string(" send_event=") + (event.xany.send_event ? "1" : "0");
  char line[256];
  switch (event.type) {
    case ConfigureNotify:
      if (!event.xconfigure.send_event && fixed.contains(event.xconfigure.window)) {
        // The size it has now: a notice read late is about a size it no longer has.
        XWindowAttributes now{};
        if (XGetWindowAttributes(display, event.xconfigure.window, &now) != 0) {
          fix_size(event.xconfigure.window, now.width, now.height);
        }
      }
      std::snprintf(line, sizeof line, "configure %s %d %d %d %d synthetic=%d", name.c_str(), event.xconfigure.x,
                    event.xconfigure.y, event.xconfigure.width, event.xconfigure.height,
                    event.xconfigure.send_event ? 1 : 0);
      report(line);
      break;
    case ButtonPress:
    case ButtonRelease:
      std::snprintf(line, sizeof line, "button %s %s %u %d %d %d %d", name.c_str(),
                    event.type == ButtonPress ? "press" : "release", event.xbutton.button, event.xbutton.x,
                    event.xbutton.y, event.xbutton.x_root, event.xbutton.y_root);
      report(line + sent);
      break;
    case MotionNotify:
      std::snprintf(line, sizeof line, "motion %s %d %d", name.c_str(), event.xmotion.x, event.xmotion.y);
      report(line + sent);
      break;
    case KeyPress:
    case KeyRelease:
      std::snprintf(line, sizeof line, "key %s %s %u", name.c_str(), event.type == KeyPress ? "press" : "release",
                    event.xkey.keycode);
      report(line + sent);
      break;
    case FocusIn:
    case FocusOut: report("focus " + name + (event.type == FocusIn ? " in" : " out")); break;
    case Expose:
      if (event.xexpose.count == 0) draw(event.xexpose.window);
      break;
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) == atom("WM_DELETE_WINDOW")) {
        close(name);
      }
      break;
    default: break;
  }
}

std::string file_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  Client client;
  std::vector<std::string> commands;
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  client.instance = length > 0 ? file_name(std::string(self, static_cast<std::size_t>(length))) : "fake";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--log" && i + 1 < argc) {
      client.log.open(argv[++i], std::ios::app);
    } else if (arg == "--class" && i + 1 < argc) {
      client.instance = argv[++i];
    } else {
      commands.push_back(arg);
    }
  }
  client.display = XOpenDisplay(nullptr);
  if (client.display == nullptr) {
    std::cerr << "fake_table_client: cannot open the display\n";
    return 1;
  }
  client.root = DefaultRootWindow(client.display);
  for (const std::string& command : commands) {
    client.run(command);
  }
  const int x_fd = ConnectionNumber(client.display);
  bool input_open = true;
  while (!client.quit) {
    while (XPending(client.display) > 0) {
      XEvent event;
      XNextEvent(client.display, &event);
      client.handle(event);
    }
    pollfd fds[2] = {{x_fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int ready = poll(fds, input_open ? 2 : 1, -1);
    if (ready < 0) {
      continue;
    }
    if (input_open && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[4096];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) {
        // Standard input closed: the test is done with us.
        input_open = false;
        client.quit = true;
        continue;
      }
      client.pending_input.append(buffer, static_cast<std::size_t>(got));
      std::size_t end = 0;
      while ((end = client.pending_input.find('\n')) != std::string::npos) {
        const std::string line = client.pending_input.substr(0, end);
        client.pending_input.erase(0, end + 1);
        client.run(line);
      }
    }
  }
  XCloseDisplay(client.display);
  return 0;
}
