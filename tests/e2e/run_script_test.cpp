// scripts/run.sh as a player runs it on a machine without an X display: the program on a virtual
// display of the script's own, and nothing of the run left once it ends, however it ends; and the
// run against the development stand-ins, signed in, with the sample player's hands and the HUD over
// the stand-in tables of the session going on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>

#include "sign_in.h"
#include "support/eventually.h"
#include "support/outside.h"
#include "support/proc_stats.h"
#include "support/process.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_windows.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using selv_test::Environment;
using selv_test::eventually;
using selv_test::Process;
using selv_test::TempHome;

const std::string run_script = SELV_RUN_SCRIPT;

// The compiler cache's folder as ccache finds it from this process's environment and settings;
// empty without ccache.
std::string compiler_cache() {
  std::string folder;
  if (FILE* answer = ::popen("ccache -k cache_dir 2>/dev/null", "r")) {
    char line[4096];
    if (std::fgets(line, sizeof line, answer) != nullptr) folder = line;
    ::pclose(answer);
  }
  while (!folder.empty() && (folder.back() == '\n' || folder.back() == ' ')) folder.pop_back();
  return folder;
}

// A player's shell without a display: a private home, the tools on PATH, the compiler cache that
// built this folder (a private home would otherwise make the script's build compile everything).
Environment without_display(const TempHome& home) {
  Environment env = home.environment("");
  env.erase("DISPLAY");
  static const std::string cache = compiler_cache();
  if (!cache.empty()) env["CCACHE_DIR"] = cache;
  const Environment own = selv_test::current_environment();
  if (own.contains("SELV_BUILD_JOBS")) env["SELV_BUILD_JOBS"] = own.at("SELV_BUILD_JOBS");
  return env;
}

// What the run's output matched first, once it has (the build may come first: minutes); none as
// soon as the run has ended without it.
std::optional<std::string> announced(Process& run, const std::regex& pattern, std::chrono::milliseconds timeout) {
  std::smatch found;
  std::string text;
  const auto matched = [&] {
    text = run.log_text();
    return std::regex_search(text, found, pattern);
  };
  const bool seen = eventually([&] { return matched() || !run.running(); }, timeout);
  // The run may have written the line just before it ended.
  if (!seen || !matched()) return std::nullopt;
  return found[1].str();
}

const std::regex display_line("running on the virtual display (:[0-9]+)");

// The processes of the run's group still running (pid and name), for a failure's message.
std::string left_running(pid_t group) {
  std::string names;
  for (const int pid : selv_test::process_ids()) {
    const auto stat = selv_test::process_stat(pid);
    if (stat && stat->group == group && stat->state != 'Z' && pid != group) {
      names += " " + std::to_string(pid) + " (" + stat->name + ")";
    }
  }
  return names;
}

// What in a private home starts the program at logon and opens its links: the start-up entry, the
// link handler's desktop file, mimeapps.list; each file's text, none when there is no such file.
struct SessionEntries {
  std::optional<std::string> autostart;
  std::optional<std::string> handler;
  std::optional<std::string> mimeapps;
};

std::filesystem::path autostart_file(const TempHome& home) {
  return home.root() / "config" / "autostart" / "Tavelrune.desktop";
}
std::filesystem::path handler_file(const TempHome& home) {
  return home.root() / "data" / "applications" / "app.tavelrune.tracker-handler.desktop";
}
std::filesystem::path mimeapps_file(const TempHome& home) { return home.root() / "config" / "mimeapps.list"; }

SessionEntries session_entries(const TempHome& home) {
  const auto text = [](const std::filesystem::path& file) -> std::optional<std::string> {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {text(autostart_file(home)), text(handler_file(home)), text(mimeapps_file(home))};
}

// The entries of the program as installed, naming the installer's command; and what the player's
// mimeapps.list says besides.
SessionEntries install_entries(const TempHome& home) {
  const std::string command = (home.root() / "home" / ".local" / "bin" / "tavelrune").string();
  const auto write = [](const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  };
  write(autostart_file(home),
        "[Desktop Entry]\nType=Application\nName=Tavelrune\nExec=\"" + command + "\" --minimized\n");
  write(handler_file(home), "[Desktop Entry]\nType=Application\nName=Tavelrune\nExec=\"" + command +
                                "\" %u\nMimeType=x-scheme-handler/tavelrune;\n");
  write(mimeapps_file(home),
        "[Default Applications]\ntext/html=firefox.desktop;\n"
        "x-scheme-handler/tavelrune=app.tavelrune.tracker-handler.desktop;\n");
  return session_entries(home);
}

TEST(RunScript, NothingOfTheRunIsLeftHoweverTheProgramEnds) {
  enum class End { closed, killed, interrupted, failed_to_start };
  struct Case {
    std::string name;
    End end;
    int status;
    bool installed;  // the program is installed too: its entries are there before the run
  };
  const std::vector<Case> cases{
      {"the main window closed", End::closed, 0, false},
      {"the program killed", End::killed, 128 + SIGKILL, true},
      {"Ctrl-C in the terminal", End::interrupted, 130, false},
      // The single-instance claim cannot be taken: the program ends at once, before any window.
      {"the program failing to start", End::failed_to_start, 101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    Environment env = without_display(home);
    env["SELV_BUILD_DIR"] = SELV_BUILD_FOLDER;
    if (c.end == End::failed_to_start) {
      std::filesystem::create_directories(home.root() / "runtime" / "app.tavelrune.tracker.lock");
    }
    // The program writes its entries at start, naming the build; the run puts back what was there.
    const SessionEntries before = c.installed ? install_entries(home) : SessionEntries{};
    Process run({run_script}, env, home.root() / "run.log");
    const auto display = announced(run, display_line, 900s);
    ASSERT_TRUE(display) << run.log_text();

    if (c.end != End::failed_to_start) {
      const auto window = selv_test::wait_for_window(*display, "Tavelrune", 120s);
      ASSERT_TRUE(window) << run.log_text();
      if (c.end == End::closed) {
        // A second run while this one goes is refused at once, and starts nothing.
        TempHome other;
        Environment second_env = without_display(other);
        second_env["SELV_BUILD_DIR"] = SELV_BUILD_FOLDER;
        Process second({run_script}, second_env, other.root() / "run.log");
        EXPECT_EQ(second.wait(60s), 1) << second.log_text();
        EXPECT_NE(second.log_text().find("scripts/run.sh is already running"), std::string::npos) << second.log_text();
        EXPECT_TRUE(second.wait_for_helpers(10s)) << left_running(second.pid());
        selv_test::request_close(*display, window->id);
      } else if (c.end == End::killed) {
        ASSERT_EQ(::kill(window->pid, SIGKILL), 0);
      } else {
        // As the terminal does: the signal goes to the whole foreground group.
        ASSERT_EQ(::kill(-run.pid(), SIGINT), 0);
      }
    }

    EXPECT_EQ(run.wait(60s), c.status) << run.log_text();
    EXPECT_TRUE(run.wait_for_helpers(30s)) << "left running:" << left_running(run.pid()) << "\n" << run.log_text();
    const SessionEntries after = session_entries(home);
    EXPECT_EQ(after.autostart, before.autostart);
    EXPECT_EQ(after.handler, before.handler);
    EXPECT_EQ(after.mimeapps, before.mimeapps);
  }
}

// How the screen shows each stand-in table that an overlay covers: of the table's points clear of
// the main window and of the other tables, how many show the table's own pixel (not black), where
// the overlay draws no panel; and how many points were looked at. Tables without an overlay over
// them are left out.
struct TableShown {
  std::string title;
  int points = 0;
  int shown = 0;
};

std::vector<TableShown> tables_under_overlays(x11_testing::Outside& screen, const std::string& display) {
  using desktop::Rect;
  const auto inside = [](const Rect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
  };
  const auto contains = [](const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
  };
  std::vector<selv_test::ClientWindow> tables;
  std::optional<Rect> main;
  x11_testing::Window main_top = 0;
  for (const auto& window : selv_test::client_windows(display)) {
    if (window.title == "Tavelrune") {
      main = screen.frame_of(window.id);
      main_top = screen.top_level_of(window.id);
    } else {
      tables.push_back(window);
    }
  }
  const std::vector<x11_testing::Window> fronts = screen.mapped_top_levels();  // front to back
  std::vector<TableShown> out;
  for (const auto& table : tables) {
    const Rect area{table.x, table.y, table.width, table.height};
    const x11_testing::Window own_top = screen.top_level_of(table.id);
    // An overlay: in front of the table, over the whole of it, and not the main window.
    bool covered = false;
    for (const x11_testing::Window top : fronts) {
      if (top == own_top) break;
      const auto rect = screen.frame_of(top);
      if (top != main_top && rect && contains(*rect, area)) covered = true;
    }
    if (!covered) continue;
    std::vector<Rect> others;
    for (const auto& other : tables) {
      if (other.id == table.id) continue;
      if (const auto frame = screen.frame_of(other.id)) others.push_back(*frame);
    }
    const auto shown = screen.screen_pixels(area);
    const auto drawn = screen.pixels(table.id, {0, 0, table.width, table.height});
    if (!shown || !drawn) continue;
    TableShown seen{table.title};
    for (int y = 4; y < area.height - 4; y += 10) {
      for (int x = 4; x < area.width - 4; x += 10) {
        const int at_x = area.x + x;
        const int at_y = area.y + y;
        if ((main && inside(*main, at_x, at_y)) ||
            std::any_of(others.begin(), others.end(), [&](const Rect& r) { return inside(r, at_x, at_y); })) {
          continue;
        }
        ++seen.points;
        if (shown->at(x, y) != 0 && shown->at(x, y) == drawn->at(x, y)) ++seen.shown;
      }
    }
    out.push_back(seen);
  }
  return out;
}

std::string describe(const std::vector<TableShown>& tables) {
  std::string text;
  for (const auto& t : tables) {
    text += "\n  " + t.title + ": " + std::to_string(t.shown) + " of " + std::to_string(t.points) + " points show it";
  }
  return text.empty() ? "no table under an overlay" : text;
}

TEST(RunScript, TheStandInRunIsSignedInWithTheSampleHandsAndTheHud) {
  TempHome home;
  Environment env = without_display(home);
  const int inspector = selv_test::free_loopback_port();
  env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(inspector);
  Process run({run_script, "--stand-in", "--automation"}, env, home.root() / "run.log");

  // The build of the stand-in pages and program comes first.
  const auto display = announced(run, display_line, 900s);
  ASSERT_TRUE(display) << run.log_text();
  // It says so plainly once the stand-ins have said what they serve and how to sign in.
  ASSERT_TRUE(announced(run, std::regex("(This run is against the development stand-ins)"), 120s)) << run.log_text();
  const std::string output = run.log_text();
  std::smatch hands;
  ASSERT_TRUE(std::regex_search(output, hands, std::regex("sample data: ([0-9,]+) hands"))) << output;
  std::smatch credentials;
  ASSERT_TRUE(std::regex_search(output, credentials, std::regex("sign in as (\\S+), password (\\S+)"))) << output;
  const auto window = selv_test::wait_for_window(*display, "Tavelrune", 120s);
  ASSERT_TRUE(window) << run.log_text();

  {
    selv_test::WebDriver driver(without_display(home), home.root() / "webdriver.log", env["WEBKIT_INSPECTOR_SERVER"]);
    driver.attach_session(60s);
    const auto shows = [&](const std::string& selector) {
      return driver.execute("return document.querySelector(arguments[0]) !== null;", json::array({selector})) == true;
    };
    ASSERT_TRUE(eventually([&] { return shows("#login-email"); }, 120s)) << run.log_text();
    // Typed as the player would, with what the run printed.
    e2e::sign_in(driver, credentials[1].str(), credentials[2].str());

    // The Database page, the first one shown, sums up the sample hands in its summary row, in
    // thousands ("5.9k"); the tables of the session going on add a few while the test runs.
    std::string digits = hands[1].str();
    std::erase(digits, ',');
    const int printed = std::stoi(digits);
    json summary;
    const bool summed = eventually(
        [&] {
          summary = driver.execute(R"JS(
            const row = document.querySelector('[data-testid=tree-row][data-id=overall]');
            const head = document.querySelector('[data-column-head=hands]');
            const cell = row && head ? row.children[Number(head.getAttribute('data-column-index'))] : null;
            return { hands: cell ? cell.textContent : null };
          )JS");
          std::smatch shown;
          const std::string text = summary["hands"].is_string() ? summary["hands"].get<std::string>() : "";
          if (!std::regex_match(text, shown, std::regex("([0-9]+\\.[0-9])k"))) return false;
          const double thousands = std::stod(shown[1].str());
          return thousands * 1000 >= printed - 50 && thousands * 1000 <= printed + 150;
        },
        120s);
    EXPECT_TRUE(summed) << summary.dump() << " for " << printed << "\n" << run.log_text();

    // The HUD shows over the session's stand-in tables: a web view of its own over each.
    EXPECT_TRUE(eventually([&] { return driver.window_handles().size() >= 2; }, 120s)) << run.log_text();

    // The sample player sits at each of those tables: the Tables page shows none as observed.
    json view;
    const bool seated = eventually(
        [&] {
          view = driver.invoke("tables_view");
          const json tables = view.value("answer", json::object()).value("tables", json::array());
          return tables.size() == 4 && std::all_of(tables.begin(), tables.end(),
                                                   [](const json& t) { return t.value("playing", json()) == true; });
        },
        120s);
    EXPECT_TRUE(seated) << view.dump();

    // The footer's figure of the session going on: its hands, how long, how many an hour.
    std::string figure;
    const bool live = eventually(
        [&] {
          const json text = driver.execute(
              "const e = document.querySelector('[data-testid=live-session]'); return e ? e.textContent : null;");
          figure = text.is_string() ? text.get<std::string>() : "";
          return std::regex_match(figure, std::regex("[1-9][0-9,]* hands \u00b7 .+ \u00b7 [0-9,]+/h"));
        },
        120s);
    EXPECT_TRUE(live) << "the footer shows \"" << figure << "\"";
  }

  // Where an overlay draws no panel, its table shows through it, not black: the run's display has
  // a compositing manager.
  {
    x11_testing::Outside screen(*display);
    ASSERT_TRUE(screen.connected());
    std::vector<TableShown> seen;
    const bool through = eventually(
        [&] {
          seen = tables_under_overlays(screen, *display);
          return seen.size() == 4 && std::all_of(seen.begin(), seen.end(), [](const TableShown& t) {
                   return t.points >= 100 && t.shown * 2 >= t.points;
                 });
        },
        120s);
    EXPECT_TRUE(through) << describe(seen) << "\n" << run.log_text();
  }

  // Closed as the player closes it: the run ends, and with it the stand-ins and the display.
  selv_test::request_close(*display, window->id);
  EXPECT_EQ(run.wait(60s), 0) << run.log_text();
  EXPECT_TRUE(run.wait_for_helpers(30s)) << "left running:" << left_running(run.pid()) << "\n" << run.log_text();
}

// The port the stand-in pages are built for, unless SELV_STAND_IN_PORT says otherwise.
constexpr int stand_in_port = 54321;

// A socket bound to the stand-in's port on 127.0.0.1, listening or not; -1 when that fails.
int hold_port(bool listening) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(stand_in_port);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      (listening && ::listen(fd, 4) != 0)) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

TEST(RunScript, AStandInRunThatCannotServeSaysWhyAndLeavesNothing) {
  struct Case {
    std::string name;
    bool listening;  // another program serves on the port, or only holds it
    std::vector<std::string> says;
  };
  const std::vector<Case> cases{
      // Found before the build: nothing is built or started.
      {"the port taken by a server", true, {"Port 54321 on 127.0.0.1 is taken by another program"}},
      // The port check passes, and the stand-in's own listening fails: after the build and the
      // virtual display, which end with the run.
      {"the port held by a socket that does not listen",
       false,
       {"The sign-in stand-in cannot listen on 127.0.0.1:54321: the port is taken by another program.",
        "The stand-ins did not start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int held = hold_port(c.listening);
    ASSERT_GE(held, 0) << "port " << stand_in_port << " is in use here";
    TempHome home;
    Process run({run_script, "--stand-in"}, without_display(home), home.root() / "run.log");
    EXPECT_EQ(run.wait(900s), 1) << run.log_text();
    for (const std::string& line : c.says) EXPECT_NE(run.log_text().find(line), std::string::npos) << run.log_text();
    EXPECT_TRUE(run.wait_for_helpers(30s)) << "left running:" << left_running(run.pid()) << "\n" << run.log_text();
    ::close(held);
  }
}

}  // namespace
