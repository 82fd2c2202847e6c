// The Hands and Database pages in the real program: signed in through the hosted service's
// stand-in, their requests reach the loopback web service through the proxy with the session
// token; a hand is replayed from the room's text when its structured form fails or is refused;
// the mark goes out as a PUT; the replayer is drawn at several widths with the webview's own
// fonts; with the service unreachable the Database page says so and loads by itself once it
// answers; the results curve is drawn from a long chart reply and the breakdown lists the stakes,
// each header over its own column, both in the page's own font; the keyboard reaches the curve
// and a row's hands button, each showing the focus ring; dates typed in the period picker are
// taken only finished and in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "hosted_stand_in.h"
#include "structured_hands.h"
#include "support/proc_stats.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "tools/fake_web_service.h"

namespace {

using namespace std::chrono_literals;
using e2e::eventually;
using e2e::HostedStandIn;
using nlohmann::json;
using selv_test::Environment;
using selv_test::TempHome;
using selv_test::WebDriver;
using selv_test::XEnvironment;
using selvanite::testing::FakeWebService;
using selvanite::testing::RecordedRequest;
using selvanite::testing::ScriptedAnswer;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

const std::string program = SELV_PROGRAM;

// A hand id with a slash, a "#" and a non-ASCII letter, and one the proxy refuses ("..").
const std::string text_hand = "ps/\xC3\xA9#1";
const std::string refused_hand = "a..b";
const std::string parsed_hand = "h-parsed";
const std::string long_hand = "h-long";

const char* const room_text =
    "PokerStars Hand #250123456789: Hold'em No Limit ($0.01/$0.02 USD) - 2024/03/05 14:07:33 CET\n"
    "Table 'Alcor III' 6-max Seat #2 is the button\n"
    "Seat 1: Bob7 ($2.00 in chips)\n"
    "Seat 2: Ann ($1.50 in chips)\n"
    "Seat 3: Carl ($2.34 in chips)\n"
    "Bob7: posts small blind $0.01\n"
    "Ann: posts big blind $0.02\n"
    "*** HOLE CARDS ***\n"
    "Dealt to Ann [Ah Kd]\n"
    "Carl: raises $0.04 to $0.06\n"
    "Bob7: folds\n"
    "Ann: calls $0.04\n"
    "*** FLOP *** [2c 7d Jh]\n"
    "Ann: checks\n"
    "Carl: bets $0.08\n"
    "Ann: folds\n"
    "Carl collected $0.15 from pot\n"
    "*** SUMMARY ***\n";

json hand_row(const std::string& id, bool with_text) {
  return {{"hand_id", id},
          {"hole_cards", {"Ah", "Kd"}},
          {"board", {"2c", "7d", "Jh"}},
          {"action_tokens", {{"pf", {{{"t", "R"}, {"amt", 3}, {"subject", true}}}}}},
          {"seats", {{{"pos", "BTN"}}, {{"pos", "BB"}}}},
          {"strength", "HighCard"},
          {"net_won", -1.5},
          {"timestamp", "2024-03-05 14:07:00"},
          {"raw_text", with_text ? room_text : ""}};
}

json parsed_six_max() {
  const auto act = e2e::action;
  return {{"hand_id", parsed_hand},
          {"variant", "NL Holdem"},
          {"stakes", {{"sb", 0.5}, {"bb", 1}, {"ante", 0}}},
          {"currency", "EUR"},
          {"table_name", "Nice 05"},
          {"site", "Winamax"},
          {"date", "2024-03-05T14:07:00"},
          {"dealer_seat", 1},
          {"max_players", 6},
          {"players", e2e::six_players(100)},
          {"actions",
           {act(2, "POST_SB", 0.5, "PREFLOP"), act(3, "POST_BB", 1, "PREFLOP"), act(4, "CALL", 1, "PREFLOP"),
            act(5, "RAISE", 4, "PREFLOP"), act(6, "CALL", 4, "PREFLOP"), act(1, "RAISE", 14, "PREFLOP"),
            act(2, "CALL", 13.5, "PREFLOP"), act(3, "CALL", 13, "PREFLOP"), act(4, "FOLD", 0, "PREFLOP"),
            act(5, "CALL", 10, "PREFLOP"), act(6, "CALL", 10, "PREFLOP"), act(2, "CHECK", 0, "FLOP"),
            act(3, "BET", 20, "FLOP")}},
          {"streets",
           {{{"street", "PREFLOP"}, {"cards", json::array()}, {"pot_start", 0}},
            {{"street", "FLOP"}, {"cards", {"Ks", "7d", "2c"}}, {"pot_start", 0}}}},
          {"winners", json::array()}};
}

std::string percent_decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

std::map<std::string, std::string> query_of(const std::string& target) {
  std::map<std::string, std::string> query;
  const auto at = target.find('?');
  if (at == std::string::npos) return query;
  std::size_t start = at + 1;
  while (start <= target.size()) {
    const auto end = std::min(target.find('&', start), target.size());
    const std::string item = target.substr(start, end - start);
    const auto equals = item.find('=');
    if (!item.empty())
      query[percent_decode(item.substr(0, equals))] =
          equals == std::string::npos ? "" : percent_decode(item.substr(equals + 1));
    start = end + 1;
  }
  return query;
}

class DataPagesTest : public ::testing::Test {
 protected:
  DataPagesTest() {
    const auto answer = [](const json& body, int status = 200) {
      ScriptedAnswer scripted;
      scripted.status = status;
      scripted.body = body.is_string() ? body.get<std::string>() : body.dump();
      return scripted;
    };
    web_service.route("/api/stats/games", {answer({{"games", {{{"site", "Winamax"}, {"hand_count", 3}}}}})});
    web_service.route("/api/hand-stats/hands", {answer({{"hands",
                                                         {hand_row(parsed_hand, false), hand_row(text_hand, true),
                                                          hand_row(refused_hand, true), hand_row(long_hand, false)}},
                                                        {"next", nullptr},
                                                        {"has_more", false}})});
    web_service.route("/api/stats/hand/parsed/" + parsed_hand, {answer(parsed_six_max())});
    web_service.route("/api/stats/hand/parsed/" + long_hand, {answer(e2e::long_hand(long_hand))});
    web_service.route("/api/stats/hand/parsed/ps%2F%C3%A9%231", {answer(json("boom"), 500)});
    ScriptedAnswer no_content;
    no_content.status = 204;
    web_service.route("/api/hand-marks", {answer({{"marked", false}}), no_content});
  }

  void start_signed_in() {
    Environment env = home.environment(XEnvironment::session().display());
    env["SELVANITE_API"] = web_service.base_url();
    driver = std::make_unique<WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(program, {"--automation"});
    ASSERT_TRUE(eventually([&] { return shows("#login-email"); }, 60s)) << stand_in.dump();
    e2e::sign_in(*driver, e2e::stand_in_email, e2e::stand_in_password);
    ASSERT_TRUE(eventually([&] { return shows("[data-testid=main-app]"); }, 60s)) << stand_in.dump();
  }

  [[nodiscard]] bool shows(const std::string& selector) {
    return driver->execute("return document.querySelector(arguments[0]) !== null;", json::array({selector})) == true;
  }
  void click(const std::string& selector) {
    driver->execute("document.querySelector(arguments[0]).click();", json::array({selector}));
  }
  [[nodiscard]] static std::string row_selector(const std::string& id) { return "[data-hand=\"" + id + "\"]"; }
  [[nodiscard]] std::string text_of(const std::string& selector) {
    const json text = driver->execute("const n = document.querySelector(arguments[0]); return n ? n.innerText : null;",
                                      json::array({selector}));
    return text.is_string() ? text.get<std::string>() : "";
  }
  [[nodiscard]] std::vector<RecordedRequest> received(const std::string& prefix) {
    std::vector<RecordedRequest> found;
    for (auto& request : web_service.requests()) {
      if (request.path.starts_with(prefix)) found.push_back(std::move(request));
    }
    return found;
  }
  void open_hand(const std::string& id) {
    driver->execute("document.querySelector(arguments[0]).click();", json::array({row_selector(id)}));
    ASSERT_TRUE(eventually([&] { return shows("[data-testid=replayer]") || shows("[data-testid=hand-error]"); }, 30s));
  }
  void close_hand() {
    click("[role=dialog] [aria-label=Close]");
    ASSERT_TRUE(eventually([&] { return !shows("[data-testid=replayer]"); }, 10s));
  }

  [[nodiscard]] static bool has_render_node() {
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
  }
  // The main page's web process: the child of this test's own program.
  [[nodiscard]] int web_process() const {
    const int program_pid = selv_test::process_with(program, "SELVANITE_API=" + web_service.base_url());
    return program_pid == 0 ? 0 : selv_test::child_named(program_pid, "WebKitWebProces");
  }
  // Waits until the web process has used under a tenth of a core over a second (at most 30 s).
  static void settle(int web) {
    ASSERT_TRUE(eventually(
        [&] {
          const double before = selv_test::cpu_seconds(web);
          std::this_thread::sleep_for(1s);
          return selv_test::cpu_seconds(web) - before < 0.1;
        },
        30s));
  }
  // The web process's share of a core from `from` to `to` after `start`, measured over that span.
  static double share_between(int web, std::chrono::steady_clock::time_point start, std::chrono::seconds from,
                              std::chrono::seconds to) {
    std::this_thread::sleep_until(start + from);
    const double before = selv_test::cpu_seconds(web);
    std::this_thread::sleep_until(start + to);
    return (selv_test::cpu_seconds(web) - before) / static_cast<double>((to - from).count());
  }

  TempHome home;
  HostedStandIn stand_in{home.root()};
  FakeWebService web_service;
  std::unique_ptr<WebDriver> driver;
};

TEST_F(DataPagesTest, HandsAreListedReplayedAndMarkedThroughTheProxy) {
  start_signed_in();
  click("[aria-label=Hands]");
  ASSERT_TRUE(eventually([&] { return shows(row_selector(refused_hand)); }, 30s)) << text_of("body");

  // The list's request, as the service received it: the default scope, with the session.
  const auto lists = received("/api/hand-stats/hands?");
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(
      query_of(lists.front().path),
      (std::map<std::string, std::string>{{"variant", "CASH_NLHE"}, {"table_size", "3MAX,6MAX,9MAX"}, {"site", ""}}));
  const auto authorization = lists.front().header("authorization");
  ASSERT_TRUE(authorization.has_value());
  EXPECT_TRUE(authorization->starts_with("Bearer ey")) << *authorization;
  // The games list waits for the account's number, so it may come after the list.
  ASSERT_TRUE(eventually([&] { return !received("/api/stats/games?").empty(); }, 20s));
  const auto games = received("/api/stats/games?");
  EXPECT_EQ(query_of(games.front().path).at("variant"), "CASH_NLHE");

  // The structured hand fails: the room's text is replayed, its id exactly on its route.
  open_hand(text_hand);
  ASSERT_TRUE(shows("[data-testid=replayer]")) << text_of("[data-testid=hand-error]");
  EXPECT_NE(text_of("[data-testid=hand-header]").find("Alcor III"), std::string::npos);
  EXPECT_EQ(driver->execute("return document.querySelectorAll('[data-seat]').length;"), 3);
  EXPECT_EQ(received("/api/stats/hand/parsed/ps%2F%C3%A9%231").size(), 1u);
  close_hand();

  // A hand the proxy refuses never reaches the service and is replayed from its text too.
  open_hand(refused_hand);
  EXPECT_TRUE(shows("[data-testid=replayer]"));
  EXPECT_TRUE(received("/api/stats/hand/parsed/a").empty());
  close_hand();

  // The structured hand, marked for review.
  open_hand(parsed_hand);
  ASSERT_TRUE(shows("[data-testid=replayer]"));
  ASSERT_TRUE(eventually(
      [&] { return driver->execute("return !document.querySelector('[data-testid=mark-hand]').disabled;") == true; },
      20s));
  click("[data-testid=mark-hand]");
  ASSERT_TRUE(eventually(
      [&] {
        for (const auto& request : received("/api/hand-marks?")) {
          if (request.method == "PUT") return true;
        }
        return false;
      },
      20s));
  // Every mark request names its hand exactly; the PUT carries no body.
  const auto marks = received("/api/hand-marks?hand_id=h-parsed");
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].method, "GET");
  EXPECT_EQ(marks[1].method, "PUT");
  EXPECT_TRUE(marks[1].body.empty());
  EXPECT_EQ(marks[1].header("authorization"), authorization);
  EXPECT_EQ(received("/api/hand-marks?hand_id=ps%2F%C3%A9%231").size(), 1u);
  EXPECT_EQ(driver->execute_async("const done = arguments[0]; navigator.clipboard.writeText('hand').then(() => "
                                  "done('written'), (e) => done(String(e)));"),
            "written");

  close_hand();

  // The replayer opened at three widths (the dialog held to each): seats never overlap and stay
  // inside the table, drawn with the page's own font; below 640 px it opens without its pane.
  const char* folder = std::getenv("SELV_SCREENSHOT_DIR");
  driver->set_window_size(1480, 900);
  driver->execute(
      "const style = document.createElement('style'); style.id = 'width-under-test'; document.head.append(style);");
  for (const int width : {500, 900, 1400}) {
    driver->execute(
        "document.getElementById('width-under-test').textContent = `[role=dialog] { max-width: ${arguments[0]}px "
        "!important; }`;",
        json::array({width}));
    open_hand(parsed_hand);
    ASSERT_TRUE(eventually(
        [&] {
          const json measured =
              driver->execute("return document.querySelector('[data-testid=replayer]').getBoundingClientRect().width;");
          return measured.is_number() && std::abs(measured.get<double>() - width) < 1.5;
        },
        10s))
        << width;
    for (int i = 0; i < 7; ++i) click("[aria-label=Next]");
    std::this_thread::sleep_for(1500ms);
    const json check = driver->execute(R"JS(
      const table = document.querySelector('[data-testid=game-table]').getBoundingClientRect();
      const plates = [...document.querySelectorAll('[data-seat]')].map((n) => n.getBoundingClientRect());
      const cut = (a, b) => Math.max(0, Math.min(a.right, b.right) - Math.max(a.left, b.left)) * Math.max(0, Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top));
      let overlaps = 0;
      plates.forEach((a, i) => plates.forEach((b, j) => { if (j > i && cut(a, b) > 4) overlaps += 1; }));
      const outside = plates.filter((p) => p.left < table.left - 30 || p.right > table.right + 30 || p.top < table.top - 4 || p.bottom > table.bottom + 4).length;
      const pane = document.querySelector('[data-testid=history-pane]');
      const root = document.querySelector('[data-testid=replayer]').getBoundingClientRect();
      // Beside a wide enough replayer the pane leaves the table its own room.
      const covered = pane !== null && root.width >= 860 && table.right > pane.getBoundingClientRect().left + 1;
      return { seats: plates.length, overlaps, outside, pane: pane !== null, covered,
               fonts: document.fonts.check('12px Roboto') };
    )JS");
    EXPECT_EQ(check.value("seats", 0), 6) << width;
    EXPECT_EQ(check.value("overlaps", -1), 0) << width << " " << check.dump();
    EXPECT_EQ(check.value("outside", -1), 0) << width << " " << check.dump();
    EXPECT_EQ(check.value("pane", false), width >= 640) << width;
    EXPECT_FALSE(check.value("covered", true)) << width << " " << check.dump();
    EXPECT_TRUE(check.value("fonts", false)) << width;
    if (folder != nullptr) {
      std::ofstream(std::string(folder) + "/replayer-" + std::to_string(width) + ".png.b64")
          << driver->screenshot_png_base64();
    }
    close_hand();
  }

  // An open hand lets the page rest: a second after the dialog opens, and after a step that
  // scrolls its history pane, the web process is back to next to nothing. (Drawn without a
  // graphics driver, as here, a blurred backdrop and the pane's fading scrollbar each kept a core
  // busy for seconds.) The bound leaves room for a loaded machine; e2e_data_pages_bench gives the
  // figures second by second.
  const int web = web_process();
  ASSERT_NE(web, 0);
  ASSERT_NO_FATAL_FAILURE(settle(web));
  auto start = std::chrono::steady_clock::now();
  open_hand(long_hand);
  ASSERT_TRUE(shows("[data-testid=history-pane]"));
  EXPECT_LT(share_between(web, start, 2s, 5s), 0.3) << "after opening";
  ASSERT_NO_FATAL_FAILURE(settle(web));
  start = std::chrono::steady_clock::now();
  driver->execute("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));");
  ASSERT_TRUE(eventually(
      [&] {
        return driver->execute(
                   "return document.querySelector('[data-testid=history-pane] [aria-current=step]') !== null && "
                   "document.querySelector('[data-testid=history-pane] [data-line]').parentElement.scrollTop > 0;") ==
               true;
      },
      10s));
  EXPECT_LT(share_between(web, start, 2s, 5s), 0.3) << "after a step that scrolls the history pane";
  close_hand();

  // Without a graphics driver (no DRM render node, as under Xvfb on a machine without a GPU) the
  // page is painted on the processor: Skia's painting through Mesa's software GL kept cores busy
  // for seconds after the dialog was drawn, most of all the first time.
  if (!has_render_node()) {
    const auto threads = selv_test::thread_names(web);
    EXPECT_EQ(std::ranges::count(threads, "SkiaGPUWorker"), 0);
  }
}

TEST_F(DataPagesTest, TheDashboardDrawsALongCurveAndTheStakesFromTheService) {
  // 60,000 points, some 12 MB: the reply crosses the bridge apart from its answer and is read a
  // slice of points at a time.
  constexpr int points = 60'000;
  json chart = json::array();
  double won = 0;
  // The highest value of the four series drawn, in money and in big blinds.
  double highest_money = -1e9;
  double highest_bb = -1e9;
  for (int i = 0; i < points; ++i) {
    won += (i % 7 == 0 ? -1.25 : 0.5) + i / 1e6;
    highest_money = std::max({highest_money, won, won * 0.9, won / 2});
    highest_bb = std::max({highest_bb, won * 50, won * 45, won * 25});
    chart.push_back({{"hand_num", i + 1},
                     {"won", won},
                     {"won_ev", won * 0.9},
                     {"won_without_showdown", won / 2},
                     {"won_bb", won * 50},
                     {"won_ev_bb", won * 45},
                     {"won_without_showdown_bb", won * 25},
                     {"currency", "EUR"}});
  }
  ScriptedAnswer curve;
  curve.body = chart.dump();
  web_service.route("/api/hand-stats/chart", {curve});
  ScriptedAnswer stakes;
  stakes.body = json::array({{{"stake", "0.05/0.10"},
                              {"site", "Winamax"},
                              {"game", "No Ante"},
                              {"hands", 5000},
                              {"won", -12},
                              {"won_bb", -120},
                              {"won_ev", 4},
                              {"won_ev_bb", 40},
                              {"currency", "EUR"}}})
                    .dump();

  // The service unreachable at first (each connection closed unanswered): the dashboard says so,
  // with a way to try again, and the page never shows "No hands yet".
  ScriptedAnswer unreachable;
  unreachable.drop = true;
  web_service.route("/api/hand-stats/chart", {unreachable});
  web_service.route("/api/hand-stats/results", {unreachable});
  start_signed_in();
  click("[aria-label=Database]");
  driver->execute(R"JS(
    const seen = () => document.querySelector('[data-testid=no-hands-yet]') !== null;
    window.sawNoHands = seen();
    new MutationObserver(() => { window.sawNoHands ||= seen(); }).observe(document.body, { childList: true, subtree: true });
  )JS");
  ASSERT_TRUE(eventually(
      [&] {
        return text_of("[data-testid=dashboard-error]") ==
               "Can't reach the Tavelrune service. Check your connection and try again.";
      },
      60s))
      << text_of("body");
  EXPECT_EQ(driver->execute("return [...document.querySelectorAll('button')].some((b) => b.innerText.trim() === 'Try "
                            "again');"),
            true);

  // The service answers again: the dashboard loads by itself.
  web_service.route("/api/hand-stats/chart", {curve});
  web_service.route("/api/hand-stats/results", {stakes});
  ASSERT_TRUE(eventually(
      [&] {
        return driver->execute(
                   "const c = document.querySelector('[data-testid=results-curve]');"
                   "return c !== null && /^\\d+(,\\d+)*$/.test(c.getAttribute('data-points') ?? '');") == true;
      },
      60s))
      << text_of("body");
  const json drawn = driver->execute(R"JS(
    const curve = document.querySelector('[data-testid=results-curve]');
    const shown = curve.querySelector('[data-curve-unit]:not([hidden])');
    return { points: curve.getAttribute('data-points').split(',').map(Number), width: curve.clientWidth,
             unit: shown.getAttribute('data-curve-unit'), range: shown.getAttribute('data-range'),
             rows: document.querySelectorAll('[data-testid=tree-row]').length };
  )JS");
  // Every series cut to at most two points per pixel column; the range from every point, read
  // exactly.
  for (const auto& n : drawn.at("points")) {
    EXPECT_GT(n.get<int>(), 0);
    EXPECT_LE(n.get<int>(), 2 * drawn.at("width").get<int>() + 2) << drawn.dump();
  }
  const std::string range = drawn.at("range");
  EXPECT_DOUBLE_EQ(std::stod(range.substr(range.find(',') + 1)), drawn.at("unit") == "bb" ? highest_bb : highest_money)
      << drawn.dump();
  EXPECT_GT(drawn.at("rows").get<int>(), 0) << drawn.dump();
  EXPECT_EQ(driver->execute("return window.sawNoHands;"), false);
  const auto charts = received("/api/hand-stats/chart?");
  ASSERT_FALSE(charts.empty());
  EXPECT_TRUE(charts.front().header("authorization").has_value());

  // With the webview's own fonts at the window's first size, each header of the breakdown stands
  // over its own column, whole, and the title bar's controls share one line.
  const json fit = driver->execute(R"JS(
    const grid = document.querySelector('[data-testid=breakdown]');
    const cells = [...grid.querySelector('[data-testid=tree-row]').children];
    const heads = [...grid.querySelectorAll('[data-column-head]')];
    let off = 0, cut = [];
    for (const head of heads) {
      const column = cells[Number(head.getAttribute('data-column-index'))].getBoundingClientRect();
      const at = head.getBoundingClientRect();
      off = Math.max(off, Math.abs(at.left - column.left), Math.abs(at.right - column.right));
      const text = document.createRange();
      text.selectNodeContents(head);
      const label = text.getBoundingClientRect();
      if (label.left < at.left - 1 || label.right > at.right + 1) cut.push(head.getAttribute('data-column-head'));
    }
    const middles = [...grid.querySelectorAll('[data-testid=tree-controls] button')].map((b) => {
      const r = b.getBoundingClientRect();
      return (r.top + r.bottom) / 2;
    });
    return { heads: heads.length, off, cut, spread: Math.max(...middles) - Math.min(...middles), width: grid.clientWidth };
  )JS");
  EXPECT_GE(fit.at("heads").get<int>(), 7) << fit.dump();
  EXPECT_LE(fit.at("off").get<double>(), 1.0) << fit.dump();
  EXPECT_TRUE(fit.at("cut").empty()) << fit.dump();
  EXPECT_LE(fit.at("spread").get<double>(), 4.0) << fit.dump();

  // One font: the breakdown's cells and the curve's labels ask for the page's own face, which is
  // loaded, rather than one the webview does not have.
  const json fonts = driver->execute(R"JS(
    const body = getComputedStyle(document.body).fontFamily;
    const drawn = document.querySelectorAll('[data-testid=breakdown] *, [data-testid=results-curve] *');
    const stray = [...new Set([...drawn].map((e) => getComputedStyle(e).fontFamily))].filter((f) => f !== body);
    return { body, stray, loaded: document.fonts.check('13px Roboto') && document.fonts.check('bold 13px Roboto') };
  )JS");
  EXPECT_TRUE(fonts.at("body").get<std::string>().starts_with("Roboto")) << fonts.dump();
  EXPECT_EQ(fonts.at("stray"), json::array()) << fonts.dump();
  EXPECT_TRUE(fonts.at("loaded").get<bool>()) << fonts.dump();

  // With the keyboard: Tab from the window's Close reaches the curve, which draws the ring around
  // itself; Tab from the last header reaches the first row's hands button, shown, with the ring.
  const char* const focus_shown = R"JS(
    const focused = document.activeElement;
    const ring = (e) => e !== null && getComputedStyle(e).outlineStyle === 'solid' && getComputedStyle(e).outlineWidth === '2px';
    return { name: focused.getAttribute('aria-label') ?? focused.getAttribute('role') ?? focused.tagName,
             opacity: getComputedStyle(focused).opacity, ring: ring(focused),
             chartRing: ring(focused.closest('.MuiChartsSurface-root')) };
  )JS";
  (void)driver->execute("document.querySelector('[aria-label=Close]').focus();");
  driver->press_keys(WebDriver::tab_key);
  const json curve_stop = driver->execute(focus_shown);
  EXPECT_TRUE(curve_stop.at("chartRing").get<bool>()) << curve_stop.dump();
  (void)driver->execute(
      "[...document.querySelectorAll('[data-testid=breakdown] [data-column-head] button')].at(-1).focus();");
  driver->press_keys(WebDriver::tab_key);
  const json hands_stop = driver->execute(focus_shown);
  EXPECT_TRUE(hands_stop.at("name").get<std::string>().starts_with("View hands for ")) << hands_stop.dump();
  EXPECT_EQ(hands_stop.at("opacity"), "1") << hands_stop.dump();
  EXPECT_TRUE(hands_stop.at("ring").get<bool>()) << hands_stop.dump();

  // The period picker, typed into as the player types: To, then From digit by digit, which passes
  // through the 1st (the "1" of "15") and ends after To. Nothing is taken and the list says why;
  // From typed again, in order, is taken on leaving the field, and only that range is stored.
  const std::size_t charts_before = received("/api/hand-stats/chart?").size();
  driver->execute("document.querySelector('[data-token=lf_date]').focus();");
  ASSERT_TRUE(eventually([&] { return shows("[data-token-list=lf_date] input[name=range-to]"); }, 20s));
  // The list's options are the next stops of Tab after its token: "Today" within three presses.
  std::string reached;
  for (int press = 0; press < 3 && reached != "Today"; ++press) {
    driver->press_keys(WebDriver::tab_key);
    reached = driver->execute("return document.activeElement.dataset.option ?? '';").get<std::string>();
  }
  EXPECT_EQ(reached, "Today");
  EXPECT_TRUE(shows("[data-token-list=lf_date]"));
  const auto click_year = [&](const std::string& field) {
    driver->execute(R"JS(
      document.querySelectorAll('[data-under-test]').forEach((n) => n.removeAttribute('data-under-test'));
      document.querySelector(`input[name=${arguments[0]}]`).parentElement
        .querySelector('[role=spinbutton][aria-label=Year]').setAttribute('data-under-test', '');
    )JS",
                    json::array({field}));
    driver->click(driver->find_css("[data-under-test]"));
  };
  const std::string enter = WebDriver::enter_key;
  const std::string tab = WebDriver::tab_key;
  click_year("range-to");
  driver->press_keys("20261209" + tab);
  click_year("range-from");
  driver->press_keys("20261215" + enter);
  ASSERT_TRUE(eventually([&] { return shows("[data-testid=range-note]"); }, 20s)) << text_of("body");
  EXPECT_TRUE(shows("[data-token-list=lf_date]"));
  click_year("range-from");
  driver->press_keys("20261201" + tab);
  ASSERT_TRUE(eventually([&] { return !stand_in.stored_prefs("database_period").empty(); }, 30s)) << stand_in.dump();
  EXPECT_EQ(stand_in.stored_prefs("database_period"), std::vector<json>{"2026-12-01_2026-12-09"});
  EXPECT_FALSE(shows("[data-testid=range-note]"));
  ASSERT_TRUE(eventually(
      [&] {
        const auto charts = received("/api/hand-stats/chart?");
        return charts.size() > charts_before && query_of(charts.back().path).contains("time_ranges");
      },
      30s));
  std::set<std::string> ranges;
  const auto later = received("/api/hand-stats/chart?");
  for (std::size_t i = charts_before; i < later.size(); ++i) {
    const auto query = query_of(later[i].path);
    if (query.contains("time_ranges")) ranges.insert(query.at("time_ranges"));
  }
  EXPECT_EQ(ranges.size(), 1u);
}

}  // namespace
