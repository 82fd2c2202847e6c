// The real program's page requests under odd loads, driven from its main page through
// WebKitWebDriver: replies of tens of megabytes and one past the cap, two hundred requests that
// the web service never answers, and arguments nested a hundred thousand deep.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "tools/fake_web_service.h"

namespace {

using nlohmann::json;
using selv_test::XEnvironment;
using selvanite::testing::FakeWebService;
using selvanite::testing::ScriptedAnswer;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

// One program for every case: starting it is the slow part.
class PageRequests : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home = std::make_unique<selv_test::TempHome>();
    service = std::make_unique<FakeWebService>();
    auto env = home->environment(XEnvironment::session().display());
    env["SELVANITE_API"] = service->base_url();
    driver = std::make_unique<selv_test::WebDriver>(env, home->root() / "webdriver.log");
    driver->start_session(SELV_PROGRAM, {"--automation"});
    // Reading half a gigabyte up to the cap takes minutes on a loaded two-core machine.
    driver->set_script_timeout(std::chrono::seconds(300));
    // The main page diverts "/api/" requests once its start-up has installed the transport.
    const json ready = driver->execute_async(R"JS(
      const done = arguments[0];
      const check = () => {
        if (document.readyState === 'complete' && !String(window.fetch).includes('[native code]')) done(true);
        else setTimeout(check, 20);
      };
      check();
    )JS");
    ASSERT_EQ(ready, true);
  }
  static void TearDownTestSuite() {
    driver.reset();
    service.reset();
    home.reset();
  }
  void SetUp() override { service->clear(); }

  static ScriptedAnswer filled(std::size_t bytes) {
    ScriptedAnswer answer;
    answer.fill = bytes;
    answer.content_type = "text/plain";
    return answer;
  }

  static inline std::unique_ptr<selv_test::TempHome> home;
  static inline std::unique_ptr<FakeWebService> service;
  static inline std::unique_ptr<selv_test::WebDriver> driver;
};

}  // namespace

TEST_F(PageRequests, LargeRepliesArriveWholeThroughFetchXhrAndInvoke) {
  constexpr std::size_t size = 12'000'000;
  service->script({filled(size), filled(size / 8), filled(size / 4), filled(size / 16)});
  const json seen = driver->execute_async(R"JS(
    const [size, done] = arguments;
    (async () => {
      const response = await fetch('/api/hand-stats/text?id=1');
      const text = await response.text();
      // Read once, the body is used: another reading fails as the platform's own would.
      const again = [response.bodyUsed, await response.text().then(() => 'read twice', (e) => e.name)];
      const xhr = new XMLHttpRequest();
      xhr.open('POST', '/api/user-hand-import');
      const uploaded = await new Promise((resolve, reject) => {
        xhr.onload = () => resolve(xhr.responseText);
        xhr.onerror = () => reject(new Error('upload failed'));
        xhr.send('hands');
      });
      const invoked =
        await window.__SELVANITE__.invoke('api_fetch', { method: 'GET', path: '/api/hand-stats/text?id=3' });
      const bytes = new Uint8Array(await (await fetch('/api/hand-stats/text?id=4')).arrayBuffer());
      done({
        status: response.status,
        type: response.headers.get('content-type'),
        fetched: text === 'x'.repeat(size),
        again,
        bytes: [bytes.length === size / 16, bytes.every((b) => b === 0x78)],
        xhr: [xhr.status, uploaded === 'x'.repeat(size / 8)],
        invoked: [invoked.status, invoked.content_type, invoked.body === 'x'.repeat(size / 4), Object.keys(invoked)],
      });
    })().catch((error) => done({ error: String(error) }));
  )JS",
                                          json::array({size}));
  EXPECT_EQ(seen, json::parse(R"({"status":200,"type":"text/plain","fetched":true,"again":[true,"TypeError"],
    "bytes":[true,true],"xhr":[200,true],
    "invoked":[200,"text/plain",true,["status","content_type","body"]]})"));
}

// The page's bridge reads a large answer in slices of 2 MiB, asking for the next one while one
// arrives: a character cut at a slice's edge, a U+FEFF that begins a slice (only at the start of
// the answer is it a byte order mark), an answer of exactly one or two slices (its last slice
// empty) and one a byte past a slice arrive whole.
TEST_F(PageRequests, RepliesCutAtTheEdgesOfTheirSlicesArriveWhole) {
  constexpr std::size_t slice = std::size_t{2} << 20;
  const std::string characters = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // 2, 3 and 4 bytes
  struct Case {
    std::size_t fill;
    std::string tail;
  };
  const std::vector<Case> cases = {
      {slice - 1, characters},   // the first character across the edge
      {slice - 4, characters},   // the second
      {slice - 7, characters},   // the third
      {slice, "\xEF\xBB\xBFy"},  // U+FEFF begins the second slice
      {slice, ""},               // one slice, then an empty one
      {2 * slice, ""},           // two, then an empty one
      {slice + 1, ""},           // one byte in the second
  };
  std::vector<ScriptedAnswer> answers;
  json expected = json::array();
  for (const Case& c : cases) {
    ScriptedAnswer answer = filled(c.fill);
    answer.fill_tail = c.tail;
    answers.push_back(answer);
    expected.push_back({c.fill, c.tail});
  }
  service->script(answers);
  const json seen = driver->execute_async(R"JS(
    const [cases, done] = arguments;
    (async () => {
      const seen = [];
      for (const [fill, tail] of cases) {
        const text = await (await fetch('/api/hand-stats/text?id=' + fill)).text();
        seen.push([text.length === fill + tail.length, text === 'x'.repeat(fill) + tail]);
      }
      done(seen);
    })().catch((error) => done({ error: String(error) }));
  )JS",
                                          json::array({expected}));
  EXPECT_EQ(seen, json(std::vector<std::vector<bool>>(cases.size(), {true, true})));
}

// A reply that begins with a byte order mark loses it, as in a browser's fetch, at every size:
// small ones come in the bridge's message, large ones are read in slices. Only the first goes.
TEST_F(PageRequests, ALeadingByteOrderMarkIsDroppedAtEverySize) {
  const std::string mark = "\xEF\xBB\xBF";
  constexpr std::size_t large = 300'000;  // parked: over 256 KiB
  ScriptedAnswer small_json;
  small_json.body = mark + R"({"a":1})";
  ScriptedAnswer large_json = filled(large);
  large_json.fill_head = mark + R"([")";
  large_json.fill_tail = R"("])";
  ScriptedAnswer small_twice;
  small_twice.body = mark + mark + "x";
  small_twice.content_type = "text/plain";
  ScriptedAnswer large_twice = filled(large);
  large_twice.fill_head = mark + mark;
  ScriptedAnswer small_upload;
  small_upload.body = mark + "[]";
  ScriptedAnswer large_upload = filled(large);
  large_upload.fill_head = mark;
  service->script({small_json, large_json, small_twice, large_twice, small_upload, large_upload});
  const json seen = driver->execute_async(R"JS(
    const [large, done] = arguments;
    // How many U+FEFF begin the text, and its length without them.
    const marks = (text) => {
      const rest = text.replace(/^\uFEFF*/, '');
      return [text.length - rest.length, rest.length];
    };
    const upload = () => new Promise((resolve, reject) => {
      const xhr = new XMLHttpRequest();
      xhr.open('POST', '/api/user-hand-import');
      xhr.onload = () => resolve(xhr.responseText);
      xhr.onerror = () => reject(new Error('upload failed'));
      xhr.send('hands');
    });
    (async () => {
      const smallJson = await (await fetch('/api/hand-stats/text?id=1')).json();
      const largeJson = await (await fetch('/api/hand-stats/text?id=2')).json();
      done({
        small_json: smallJson,
        large_json: [largeJson.length, largeJson[0].length === large],
        small_twice: marks(await (await fetch('/api/hand-stats/text?id=3')).text()),
        large_twice: marks(await (await fetch('/api/hand-stats/text?id=4')).text()),
        small_upload: marks(await upload()),
        large_upload: marks(await upload()),
      });
    })().catch((error) => done({ error: String(error) }));
  )JS",
                                          json::array({large}));
  EXPECT_EQ(seen, json({{"small_json", {{"a", 1}}},
                        {"large_json", {1, true}},
                        {"small_twice", {1, 1}},
                        {"large_twice", {1, large}},
                        {"small_upload", {0, 2}},
                        {"large_upload", {0, large}}}));
}

TEST_F(PageRequests, AReplyPastTheCapFailsCleanlyWhileTheProgramAnswers) {
  ScriptedAnswer huge = filled(600'000'000);
  huge.no_length = true;  // read until the cap, not refused from its header
  service->script({huge});
  const json seen = driver->execute_async(R"JS(
    const done = arguments[0];
    let answered = 0;
    const poll = setInterval(() => window.__SELVANITE__.invoke('status').then(() => { answered += 1; }), 50);
    fetch('/api/hand-stats/text?id=huge')
      .then((response) => ({ settled: 'resolved', status: response.status }),
            (error) => ({ settled: error.name, message: error.message }))
      .then((result) => { clearInterval(poll); done({ ...result, answered }); });
  )JS");
  EXPECT_EQ(seen["settled"], "TypeError") << seen.dump();
  EXPECT_EQ(seen["message"],
            "[selvanite] GET /api/hand-stats/text?id=huge: GET /api/hand-stats/text?id=huge: the reply is too large");
  EXPECT_GT(seen["answered"].get<int>(), 0);
}

TEST_F(PageRequests, StuckRequestsNeverDelayAFreshOne) {
  constexpr int stuck = 200;
  service->hold("/api/feedback");
  driver->execute(R"JS(
    window.stuckRequests = [];
    for (let i = 0; i < arguments[0]; i += 1) {
      window.stuckRequests.push(fetch('/api/feedback?n=' + i).then((response) => response.status));
    }
  )JS",
                  json::array({stuck}));
  ASSERT_EQ(service->wait_held(stuck), static_cast<std::size_t>(stuck));
  const json fresh = driver->execute_async(R"JS(
    const done = arguments[0];
    fetch('/api/stats/games?variant=nlh').then((response) => done(response.status), (error) => done(String(error)));
  )JS");
  EXPECT_EQ(fresh, 200);

  service->release();
  const json released = driver->execute_async(R"JS(
    const done = arguments[0];
    Promise.all(window.stuckRequests).then((statuses) => done(statuses.filter((s) => s === 200).length),
                                           (error) => done(String(error)));
  )JS");
  EXPECT_EQ(released, stuck);
}

TEST_F(PageRequests, DeepArgumentsAreRefusedAndTheProgramStaysUp) {
  const json seen = driver->execute_async(R"JS(
    const done = arguments[0];
    // The page's request event, as the bridge itself sends it, with arguments as text.
    const send = (id, cmd, args) => new Promise((resolve) => {
      const listener = (event) => {
        if (typeof event.detail !== 'string' || !event.detail.startsWith(id + ':')) return;
        document.removeEventListener('selvanite:reply', listener);
        resolve(JSON.parse(event.detail.slice(String(id).length + 1)));
      };
      document.addEventListener('selvanite:reply', listener);
      document.dispatchEvent(new CustomEvent('selvanite:request', { detail: { id, cmd, args } }));
    });
    (async () => {
      const deep = '['.repeat(100000) + ']'.repeat(100000);
      const grid = await send(900001, 'tables_grid', '{"grid":' + deep + '}');
      const emit = await send(900002, 'plugin:event|emit', '{"event":"x","payload":' + deep + '}');
      const status = await window.__SELVANITE__.invoke('status');
      done({ grid, emit, up: typeof status.api === 'string' });
    })().catch((error) => done({ error: String(error) }));
  )JS");
  EXPECT_EQ(seen["grid"]["value"], "invalid args `grid` for command `tables_grid`: nested deeper than 512 levels");
  EXPECT_EQ(seen["emit"]["value"],
            "invalid args `payload` for command `plugin:event|emit`: nested deeper than 512 levels");
  EXPECT_EQ(seen["grid"]["ok"], false);
  EXPECT_EQ(seen["emit"]["ok"], false);
  EXPECT_EQ(seen["up"], true);
}
