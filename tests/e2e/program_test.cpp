// The program as a user starts it: its main window from outside, its pages through WebDriver.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/eventually.h"
#include "support/proc_stats.h"
#include "support/process.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "support/x_windows.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using selv_test::Environment;
using selv_test::Process;
using selv_test::TempHome;
using selv_test::WebDriver;
using selv_test::XEnvironment;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

const std::string program = SELV_PROGRAM;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The program's web processes that run (a killed one that its parent has not reaped yet is left out).
std::vector<int> web_processes(int program) {
  std::vector<int> found;
  std::ifstream list("/proc/" + std::to_string(program) + "/task/" + std::to_string(program) + "/children");
  for (int child = 0; list >> child;) {
    const auto stat = selv_test::process_stat(child);
    if (stat && stat->name.starts_with("WebKitWebProces") && stat->state != 'Z') found.push_back(child);
  }
  return found;
}

// The entries of a process's environment.
std::vector<std::string> environment_of(int pid) {
  const std::string bytes = read_file("/proc/" + std::to_string(pid) + "/environ");
  std::vector<std::string> entries;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
    entries.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return entries;
}

class ProgramTest : public ::testing::Test {
 protected:
  [[nodiscard]] Environment environment() const { return home.environment(XEnvironment::session().display()); }
  [[nodiscard]] std::filesystem::path log(const std::string& name) const { return home.root() / name; }
  // A WebDriver session on the program's main window, started with --automation.
  std::unique_ptr<WebDriver> drive() {
    auto driver = std::make_unique<WebDriver>(environment(), log("webdriver.log"));
    driver->start_session(program, {"--automation"});
    return driver;
  }

  TempHome home;
};

TEST_F(ProgramTest, MainWindowOpensWithTheConfiguredTitleSizeAndNoFrame) {
  Process selvanite({program}, environment(), log("program.log"));
  const auto window = selv_test::wait_for_window(XEnvironment::session().display(), "Tavelrune", 60s);
  ASSERT_TRUE(window) << selvanite.log_text();
  EXPECT_EQ(window->pid, selvanite.pid());
  EXPECT_EQ(window->width, 1280);
  EXPECT_EQ(window->height, 860);
  EXPECT_EQ(window->min_width, 720);
  EXPECT_EQ(window->min_height, 480);
  EXPECT_FALSE(window->decorated);
  // Centred on the 1920 x 1080 screen, which openbox leaves whole as the work area.
  EXPECT_EQ(window->x, (1920 - 1280) / 2);
  EXPECT_EQ(window->y, (1080 - 860) / 2);

  // A close request on the main window ends the program in order.
  selv_test::request_close(XEnvironment::session().display(), window->id);
  EXPECT_EQ(selvanite.wait(30s), 0) << selvanite.log_text();
}

TEST_F(ProgramTest, PageCommandsRoundTripThroughTheBridge) {
  auto driver = drive();
  struct Case {
    std::string name;
    json args;
    json expected;  // {"answer": value} or {"rejected": value}
  };
  const std::vector<Case> cases{
      {"plugin:app|version", json::object(), {{"answer", "0.1.3"}}},
      {"plugin:app|name", json::object(), {{"answer", "Tavelrune"}}},
      {"plugin:app|identifier", json::object(), {{"answer", "app.tavelrune.tracker"}}},
      {"plugin:window|is_maximized", json::object(), {{"answer", false}}},
      {"plugin:window|title", json::object(), {{"answer", "Tavelrune"}}},
      {"plugin:window|inner_size", json::object(), {{"answer", {{"width", 1280}, {"height", 860}}}}},
      {"no_such_command", json::object(), {{"rejected", "Command no_such_command not found"}}},
      {"plugin:path|join", {{"paths", {"a", "b"}}}, {{"rejected", "Command plugin:path|join is not available here"}}},
      {"plugin:window|primary_monitor",
       json::object(),
       {{"rejected", "Command plugin:window|primary_monitor is not available here"}}},
      {"plugin:window|set_title",
       {{"value", "x"}},
       {{"rejected", "Command plugin:window|set_title not allowed by ACL"}}},
      {"plugin:Window|close", json::object(), {{"rejected", "Command plugin:Window|close not allowed by ACL"}}},
      {"plugin:event|listen",
       {{"event", "bad name!"}},
       {{"rejected", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(driver->invoke(c.name, c.args), c.expected) << c.name;
  }

  // An event emitted by a page reaches the page's listener with its payload, whatever its text.
  const json heard = driver->execute_async(R"JS(
    const done = arguments[0];
    const bridge = window.__SELVANITE__;
    const odd = 'é \u2028\u2029 "\\ </script> \ud83c\udca1 \u0000';
    bridge.listen('selv-test', (payload) => done({ ...payload, big: payload.big.length, odd: payload.odd === odd }))
      .then(() => bridge.invoke('plugin:event|emit', {
        event: 'selv-test',
        payload: { n: 7, text: 'é', odd, big: 'x'.repeat(300000) },
      }));
  )JS");
  EXPECT_EQ(heard, json({{"n", 7}, {"text", "é"}, {"odd", true}, {"big", 300000}}));

  // Events reach the page in the order they were sent.
  const json order = driver->execute_async(R"JS(
    const done = arguments[0];
    const bridge = window.__SELVANITE__;
    const heard = [];
    bridge.listen('selv-order', (n) => heard.push(n)).then(async () => {
      const sent = [];
      for (let n = 0; n < 200; n += 1) sent.push(bridge.invoke('plugin:event|emit', { event: 'selv-order', payload: n }));
      await Promise.all(sent);
      await new Promise((resolve) => setTimeout(resolve, 300));
      done(heard);
    });
  )JS");
  json expected_order = json::array();
  for (int n = 0; n < 200; ++n) expected_order.push_back(n);
  EXPECT_EQ(order, expected_order);

  // After unlisten the page hears nothing more.
  const json after = driver->execute_async(R"JS(
    const done = arguments[0];
    const bridge = window.__SELVANITE__;
    let count = 0;
    bridge.listen('selv-once', () => { count += 1; }).then(async (unlisten) => {
      await bridge.invoke('plugin:event|emit', { event: 'selv-once', payload: 1 });
      await new Promise((resolve) => setTimeout(resolve, 100));
      unlisten();
      await bridge.invoke('plugin:event|emit', { event: 'selv-once', payload: 2 });
      await new Promise((resolve) => setTimeout(resolve, 100));
      done(count);
    });
  )JS");
  EXPECT_EQ(after, 1);

  // A raw body travels as a POST and gets the same answer.
  const json raw = driver->execute_async(R"JS(
    const done = arguments[0];
    window.__SELVANITE__.invokeRaw('plugin:app|version', new Uint8Array([1, 2, 3]), { 'x-path': '/p' })
      .then((answer) => done({ answer }), (rejected) => done({ rejected }));
  )JS");
  EXPECT_EQ(raw, json({{"answer", "0.1.3"}}));

  // WebDriver drives the real window: a click reaches the page, a screenshot is a PNG.
  driver->execute(R"JS(
    const button = document.createElement('button');
    button.id = 'selv-click';
    button.textContent = 'click me';
    button.style.cssText = 'position:fixed;left:100px;top:100px;width:120px;height:40px;z-index:99';
    button.onclick = () => { window.__clicked = true; };
    document.body.appendChild(button);
  )JS");
  driver->click(driver->find_css("#selv-click"));
  EXPECT_EQ(driver->execute("return window.__clicked === true;"), true);
  EXPECT_TRUE(driver->screenshot_png_base64().starts_with("iVBORw0KGgo"));
}

TEST_F(ProgramTest, RequestsWithoutTheKeyFromSubFramesOrOtherOriginsAreRefused) {
  auto driver = drive();
  // The page's own script world cannot reach the native handler at all.
  EXPECT_EQ(driver->execute("return typeof (window.webkit && window.webkit.messageHandlers && "
                            "window.webkit.messageHandlers.selvanite);"),
            "undefined");

  // A raw-body call is refused without the key and with a wrong one.
  const json refused = driver->execute_async(R"JS(
    const done = arguments[0];
    const url = 'selvanite://localhost/__invoke/' + encodeURIComponent('plugin:app|version');
    const post = (headers) => fetch(url, { method: 'POST', body: 'x', headers }).then((r) => r.json());
    Promise.all([post({}), post({ 'x-selvanite-key': '00000000000000000000' })]).then(done);
  )JS");
  EXPECT_EQ(refused, json::array({{{"ok", false}, {"value", "request refused: no invoke key"}},
                                  {{"ok", false}, {"value", "request refused: wrong invoke key"}}}));

  // A sub-frame gets no bridge, no handler, and no answer to a request of its own.
  const json frame = driver->execute_async(R"JS(
    const done = arguments[0];
    const frame = document.createElement('iframe');
    frame.srcdoc = '<p>frame</p>';
    frame.onload = () => {
      const w = frame.contentWindow;
      let answered = false;
      w.document.addEventListener('selvanite:reply', () => { answered = true; });
      w.document.dispatchEvent(new w.CustomEvent('selvanite:request', {
        detail: { id: 1, cmd: 'plugin:app|version', args: '{}' } }));
      setTimeout(() => done({
        bridge: typeof w.__SELVANITE__,
        handler: typeof (w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.selvanite),
        answered,
      }), 300);
    };
    document.body.appendChild(frame);
  )JS");
  EXPECT_EQ(frame, json({{"bridge", "undefined"}, {"handler", "undefined"}, {"answered", false}}));

  // A page of another origin gets no bridge.
  driver->navigate("about:blank");
  EXPECT_EQ(driver->execute("return typeof window.__SELVANITE__;"), "undefined");
}

TEST_F(ProgramTest, PageStoragePersistsAcrossRuns) {
  {
    auto driver = drive();
    driver->execute("localStorage.setItem('selv-session', 'kept');");
    const auto window = selv_test::wait_for_window(XEnvironment::session().display(), "Tavelrune", 30s);
    ASSERT_TRUE(window);
    // The player closes the window: the program ends in order, its storage written, before the
    // driver lets it go. The request comes from outside so that no driver call waits on a page
    // that is going away.
    selv_test::request_close(XEnvironment::session().display(), window->id);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (::kill(window->pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    driver->end_session();
  }
  auto driver = drive();
  EXPECT_EQ(driver->execute("return localStorage.getItem('selv-session');"), "kept");
}

TEST_F(ProgramTest, SecondLaunchWithALinkHandsOverAndThePageHearsTheLink) {
  auto driver = drive();
  driver->execute_async(R"JS(
    const done = arguments[0];
    window.__links = [];
    window.__SELVANITE__.listen('deep-link://new-url', (urls) => window.__links.push(urls))
      .then(() => done(true));
  )JS");

  // Connections that never send a message (a stuck launch) do not keep the real one waiting.
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (home.root() / "runtime" / "app.tavelrune.tracker.sock").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    idle.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(connect(idle.back(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << path;
  }
  Process second({program, "TAVELRUNE://auth-callback?code=1"}, environment(), log("second.log"));
  EXPECT_EQ(second.wait(30s), 0) << second.log_text();
  for (const int fd : idle) close(fd);

  json links;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  do {
    links = driver->execute("return window.__links;");
    if (!links.empty()) break;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(links, json::array({json::array({"tavelrune://auth-callback?code=1"})}));

  // A second launch without a link hands over too, and sends no event.
  Process third({program}, environment(), log("third.log"));
  EXPECT_EQ(third.wait(30s), 0) << third.log_text();
  EXPECT_EQ(driver->execute("return window.__links.length;"), 1);
}

// A launch whose runtime folder differs from the program's meets it on their data folder: it hands
// over, rather than run a second program on the same files.
TEST_F(ProgramTest, ALaunchWithAnotherRuntimeFolderHandsOverToTheProgramOnItsDataFolder) {
  auto driver = drive();
  driver->execute_async(R"JS(
    const done = arguments[0];
    window.__links = [];
    window.__SELVANITE__.listen('deep-link://new-url', (urls) => window.__links.push(urls))
      .then(() => done(true));
  )JS");
  auto env = environment();
  const auto other_runtime = home.root() / "other runtime";
  std::filesystem::create_directories(other_runtime);
  std::filesystem::permissions(other_runtime, std::filesystem::perms::owner_all);
  env["XDG_RUNTIME_DIR"] = other_runtime.string();
  Process second({program, "tavelrune://auth-callback?code=2"}, env, log("second.log"));
  EXPECT_EQ(second.wait(30s), 0) << second.log_text();

  json links;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  do {
    links = driver->execute("return window.__links;");
    if (!links.empty()) break;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(links, json::array({json::array({"tavelrune://auth-callback?code=2"})}));
}

// An event's payload reaches the page's listeners as the very value sent, whatever its text holds:
// quotes, backslashes, a line separator, a closing script tag, text beyond the first plane.
TEST_F(ProgramTest, AnEventReachesThePageAsTheValueSent) {
  auto driver = drive();
  const json sent = {{"text", "\"quoted\" \\ </script> \u2028 \u00e9 \U0001F0A1"},
                     {"list", json::array({1, 2.5, nullptr, true, json::object()})}};
  const json heard = driver->execute_async(R"JS(
    const [payload, done] = arguments;
    window.__SELVANITE__.listen('echo-check', (value) => done(value))
      .then(() => window.__SELVANITE__.invoke('plugin:event|emit', { event: 'echo-check', payload }))
      .catch((error) => done('failed: ' + error));
  )JS",
                                           json::array({sent}));
  EXPECT_EQ(heard, sent);
}

// The main window's page process killed: the window loads its page in a new one at once, and the
// player's session, kept in the page's storage, is still there. Killed again and again, the window
// says so and offers to try again, by keyboard, which brings the page back. The page processes
// keep no shader cache that a full disk could make them fault on.
TEST_F(ProgramTest, TheWindowComesBackWhenItsPageProcessEnds) {
  // The driver ends its session when the page's process ends: the test attaches a new one to the
  // program, which it starts itself.
  Environment env = environment();
  env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(selv_test::free_loopback_port());
  Process selvanite({program, "--automation"}, env, log("program.log"));
  WebDriver driver(environment(), log("webdriver.log"), env["WEBKIT_INSPECTOR_SERVER"]);
  driver.attach_session(120s);
  const auto window = selv_test::wait_for_window(XEnvironment::session().display(), "Tavelrune", 60s);
  ASSERT_TRUE(window);
  // While the page's process is gone or its page is loading, the driver may fail or answer otherwise.
  const auto in_page = [&](const auto& use) {
    try {
      return use();
    } catch (const std::exception&) {
      try {
        driver.attach_session(1s);
      } catch (const std::exception&) {
      }
      return decltype(use()){};
    }
  };
  const auto answers = [&] { return in_page([&] { return driver.invoke("status").contains("answer"); }); };
  const auto page_text = [&] {
    return in_page([&] {
      const json text = driver.execute("return document.body ? document.body.innerText : '';");
      return text.is_string() ? text.get<std::string>() : std::string();
    });
  };
  const auto session = [&] {
    return in_page([&] { return driver.execute("return localStorage.getItem('selv-session');").dump(); });
  };
  const auto log_text = [&] { return selvanite.log_text(); };
  const auto ends = [&] { return occurrences(log_text(), "window main: its page's process crashed or was killed"); };
  const auto kill_pages = [&] {
    for (const int page : web_processes(selvanite.pid())) ::kill(page, SIGKILL);
  };
  ASSERT_TRUE(selv_test::eventually(answers, 60s));
  driver.execute("localStorage.setItem('selv-session', 'kept');");
  ASSERT_FALSE(web_processes(selvanite.pid()).empty());
  for (const int page : web_processes(selvanite.pid())) {
    const auto entries = environment_of(page);
    EXPECT_NE(std::ranges::find(entries, "MESA_SHADER_CACHE_DISABLE=true"), entries.end()) << page;
  }

  kill_pages();
  ASSERT_TRUE(selv_test::eventually([&] { return ends() == 1; }, 30s)) << log_text();
  EXPECT_TRUE(selv_test::eventually([&] { return !web_processes(selvanite.pid()).empty(); }, 30s));
  ASSERT_TRUE(selv_test::eventually(answers, 60s)) << log_text();
  EXPECT_EQ(session(), "\"kept\"");
  EXPECT_EQ(occurrences(log_text(), "loading the page again in a new one"), 1u) << log_text();

  // Again and again, each new page process killed as soon as its page answers (WebKit ends the
  // program when one dies before it has told the program its process id): after a few the window
  // says so. How many depends on how fast the machine reloads (the count is of ends within a minute).
  const std::string gave_up = "showing that it stopped working";
  for (std::size_t killed = 1; killed < 8 && log_text().find(gave_up) == std::string::npos; ++killed) {
    ASSERT_TRUE(selv_test::eventually(answers, 60s)) << log_text();
    kill_pages();
    ASSERT_TRUE(selv_test::eventually([&] { return ends() == killed + 1; }, 30s)) << log_text();
  }
  ASSERT_NE(log_text().find(gave_up), std::string::npos) << log_text();
  ASSERT_TRUE(selv_test::eventually([&] { return page_text().find("stopped working") != std::string::npos; }, 60s))
      << log_text();
  EXPECT_EQ(page_text(),
            "This window stopped working several times in a row. Try again, or restart Tavelrune if it "
            "happens again.\n\nTry again");
  EXPECT_EQ(driver.execute("return document.activeElement.textContent;"), "Try again");
  EXPECT_FALSE(answers()) << "the page that says so is not the program's page";

  driver.press_keys(WebDriver::enter_key);
  ASSERT_TRUE(selv_test::eventually(answers, 60s)) << log_text();
  EXPECT_EQ(session(), "\"kept\"");
  EXPECT_NE(log_text().find("window main: loading its page again, as asked"), std::string::npos) << log_text();

  // The player's close still ends the program in order.
  selv_test::request_close(XEnvironment::session().display(), window->id);
  EXPECT_EQ(selvanite.wait(30s), 0) << log_text();
}

TEST_F(ProgramTest, SetupFailureEndsWith101AndItsLine) {
  Environment env = environment();
  env.erase("HOME");
  env.erase("XDG_DATA_HOME");
  Process selvanite({program}, env, log("program.log"));
  EXPECT_EQ(selvanite.wait(30s), 101) << selvanite.log_text();
  EXPECT_NE(selvanite.log_text().find("Failed to setup app: error encountered during setup hook: unknown path"),
            std::string::npos)
      << selvanite.log_text();
}

}  // namespace
