#include "tools/busy_desktop.h"

#include <chrono>
#include <iostream>
#include <string>

#include "desktop/x11.h"

namespace tools {

std::unique_ptr<BusyDesktop> BusyDesktop::open() {
  auto s = std::make_unique<BusyDesktop>();
  s->session = selv_test::XSession::start();
  if (!s->session) return s;
  const auto start = [&](const std::string& name, const std::string& argv0 = {}) {
    FakeTableClient::Options options;
    options.executable_name = name;
    options.argv0 = argv0;
    options.display = s->session->display();
    s->clients.push_back(FakeTableClient::start(options));
    return s->clients.back().get();
  };
  auto* stars = start("PokerStars.exe");
  auto* winamax = start("wine64-preloader", "C:\\Program Files\\Winamax\\Winamax.exe");
  int opened = 0;
  for (int i = 0; i < busy_tables / 2; ++i) {
    opened += stars->open("t" + std::to_string(i), 640, 480, "Table " + std::to_string(i) + " - NL 2") != 0;
    opened += winamax->open("t" + std::to_string(i), 640, 480, "Winamax Lyon " + std::to_string(i)) != 0;
  }
  std::vector<FakeTableClient*> others{start("editor"), start("browser"), start("chat"), stars};
  for (int i = 0; i < busy_windows - busy_tables; ++i) {
    auto* c = others[static_cast<std::size_t>(i) % others.size()];
    const std::string name = "w" + std::to_string(i);
    const std::string title = c == stars ? "PokerStars Lobby - " + std::to_string(i) : "Document " + std::to_string(i);
    opened += c->open(name, 300, 200, title) != 0;
    if (i % 10 == 9) c->send("owner " + name + " w" + std::to_string(i - 4));
  }
  for (auto& c : s->clients) c->sync();
  if (opened != busy_windows) std::cerr << "only " << opened << " windows opened\n";
  auto connected = desktop::connect_x11(s->session->display());
  if (!connected) {
    std::cerr << connected.error().text << "\n";
    return s;
  }
  s->desktop = std::move(*connected);
  // The window manager takes its time to manage two hundred new windows.
  const bool all = s->session->wait_until(
      [&] { return s->desktop->windows().size() >= static_cast<std::size_t>(busy_windows); }, std::chrono::seconds(60));
  if (!all) std::cerr << "only " << s->desktop->windows().size() << " windows are managed\n";
  return s;
}

void fill_busy(desktop::MemoryDesktop& d) {
  for (int i = 0; i < busy_windows; ++i) {
    desktop::MemoryWindow w;
    const bool table = i % 16 == 0 && i / 16 < busy_tables;
    w.title = table ? "Winamax Lyon " + std::to_string(i) : "Document " + std::to_string(i);
    w.executable = table ? "C:\\Winamax\\Winamax.exe" : "/usr/bin/editor";
    w.process = table ? 100 : 200 + i % 4;
    w.frame = {i, i, 640, 480};
    d.open(w);
  }
}

}  // namespace tools
