// Hand histories leaving the real program, seen by a loopback web service: the sync thread's
// upload byte for byte and what it records, a kill in the middle of an upload, and an upload of
// files from the page through the real webview. What the program keeps on disk outlives a kill:
// a folder edit once answered, a hand mark once queued; a kept mark waits for a service that is
// down at start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "support/eventually.h"
#include "support/outside.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "support/x_windows.h"
#include "tools/fake_web_service.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using nlohmann::json;
using selv_test::Environment;
using selv_test::eventually;
using selv_test::TempHome;
using selv_test::WebDriver;
using selv_test::XEnvironment;
using selvanite::testing::FakeWebService;
using selvanite::testing::RecordedRequest;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

const std::string program = SELV_PROGRAM;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::string_view bytes, std::int64_t mtime) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string part(const std::string& boundary, const std::string& name, const std::string& filename,
                 const std::string& bytes) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + filename +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
}

class SyncProgram : public ::testing::Test {
 protected:
  SyncProgram() {
    wine_history = home.root() / "wine/drive_c/users/player/AppData/Roaming/winamax/documents/accounts/alice/history";
    std::filesystem::create_directories(wine_history);
    custom = home.root() / "my hands";
    std::filesystem::create_directories(custom);
  }

  [[nodiscard]] Environment environment() const {
    Environment env = home.environment(XEnvironment::session().display());
    env["SELVANITE_API"] = service.base_url();
    env["SELV_UPDATE_DISABLE"] = "1";
    env["WINEPREFIX"] = (home.root() / "wine").string();
    env["USER"] = "player";
    return env;
  }

  std::unique_ptr<WebDriver> start() { return start(environment()); }
  std::unique_ptr<WebDriver> start(const Environment& env) {
    auto driver = std::make_unique<WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(program, {"--automation"});
    return driver;
  }

  [[nodiscard]] std::filesystem::path state_file() const {
    return home.root() / "data/app.tavelrune.tracker/state.json";
  }

  [[nodiscard]] std::filesystem::path marks_file() const {
    return home.root() / "data/app.tavelrune.tracker/marks.json";
  }

  [[nodiscard]] std::vector<RecordedRequest> posted(const std::string& path) {
    std::vector<RecordedRequest> found;
    for (auto& request : service.requests()) {
      if (request.method == "POST" && request.path == path) found.push_back(std::move(request));
    }
    return found;
  }

  [[nodiscard]] std::vector<RecordedRequest> uploads() {
    std::vector<RecordedRequest> found;
    for (auto& request : service.requests()) {
      if (request.method == "POST" && request.path == "/api/user-hand-import") found.push_back(std::move(request));
    }
    return found;
  }

  // The boundary that a recorded upload names.
  static std::string boundary(const RecordedRequest& request) {
    std::smatch match;
    const std::string type = request.header("content-type").value_or("");
    return std::regex_match(type, match, std::regex("multipart/form-data; boundary=(selvanite[0-9]+)")) ? match[1].str()
                                                                                                        : "";
  }

  TempHome home;
  FakeWebService service;
  std::filesystem::path wine_history;
  std::filesystem::path custom;
};

}  // namespace

// Signed in, the program sends the new files at its first tick, oldest first, exactly as they are,
// and only then records them in "state.json".
TEST_F(SyncProgram, TheFirstUploadByteForByteThenTheStateFile) {
  const std::string old_hands = "Winamax Poker - Tournament \"Expresso\"\r\nSeat 1: alice\r\n";
  const std::string new_hands = "PokerStars Hand #1\n\0\xFF\xFE end\n"s;
  write_file(wine_history / "2024-01-01.txt", old_hands, 1700000000);
  write_file(custom / "sub" / "new hand.xml", new_hands, 1700000500);
  write_file(custom / "notes.json", "{}", 1700000600);

  auto driver = start();
  ASSERT_TRUE(driver->invoke("add_folder", {{"path", custom.string()}}).contains("answer"));
  ASSERT_TRUE(driver->invoke("set_session", {{"token", "e2e-token"}}).contains("answer"));
  ASSERT_TRUE(eventually([&] { return !uploads().empty(); }, 60s));

  const auto request = uploads().front();
  const std::string b = boundary(request);
  ASSERT_FALSE(b.empty()) << request.header("content-type").value_or("");
  EXPECT_EQ(request.header("authorization"), "Bearer e2e-token");
  EXPECT_EQ(request.header("content-length"), std::to_string(request.body.size()));
  EXPECT_EQ(request.header("transfer-encoding"), std::nullopt);
  EXPECT_EQ(request.body, part(b, "Winamax/alice/2024-01-01.txt", "2024-01-01.txt", old_hands) +
                              part(b, "my hands/sub/new hand.xml", "new hand.xml", new_hands) + "--" + b + "--\r\n");

  // The state is written once the service took the batch (the default answer is 200).
  const std::string folder = json(custom.string()).dump();
  const std::string first = json((wine_history / "2024-01-01.txt").string()).dump() + ":[" +
                            std::to_string(old_hands.size()) + ",1700000000]";
  const std::string second = json((custom / "sub" / "new hand.xml").string()).dump() + ":[" +
                             std::to_string(new_hands.size()) + ",1700000500]";
  const std::string either[] = {"{\"custom\":[" + folder + "],\"sent\":{" + first + "," + second + "}}",
                                "{\"custom\":[" + folder + "],\"sent\":{" + second + "," + first + "}}"};
  ASSERT_TRUE(eventually([&] { return read_file(state_file()).find("sent\":{\"") != std::string::npos; }, 30s));
  const std::string saved = read_file(state_file());
  EXPECT_TRUE(saved == either[0] || saved == either[1]) << saved;
  struct stat info {};
  ASSERT_EQ(::stat(state_file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const json status = driver->invoke("status").value("answer", json::object());
  EXPECT_EQ(status.value("uploads", 0), 1);
  EXPECT_EQ(status.value("signed_in", false), true);
  EXPECT_EQ(status.value("busy", true), false);
  EXPECT_TRUE(status.at("error").is_null()) << status.dump();
  ASSERT_TRUE(status.at("synced_ago_s").is_number()) << status.dump();
  EXPECT_LT(status.at("synced_ago_s").get<int>(), 30);
  EXPECT_EQ(status.at("folders").size(), 2u) << status.dump();

  // Nothing changed: no second upload at the next ticks.
  driver->invoke("sync_now");
  std::this_thread::sleep_for(12s);
  EXPECT_EQ(uploads().size(), 1u);
}

// Killed while the service holds its answer: nothing is recorded, and after a restart the same
// files go up again; only that accepted batch reaches "state.json".
TEST_F(SyncProgram, AKillDuringTheUploadLosesNothing) {
  const std::string hands = "Hand #7\r\n";
  write_file(wine_history / "hands.txt", hands, 1700000000);
  auto held = selvanite::testing::answer_with(200);
  held.delay_ms = 60'000;
  service.script({held});
  {
    auto driver = start();
    const auto window = selv_test::wait_for_window(XEnvironment::session().display(), "Tavelrune", 60s);
    ASSERT_TRUE(window);
    ASSERT_TRUE(driver->invoke("set_session", {{"token", "t"}}).contains("answer"));
    ASSERT_TRUE(eventually([&] { return uploads().size() == 1; }, 60s));
    ASSERT_EQ(::kill(window->pid, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return ::kill(window->pid, 0) != 0; }, 10s));
  }
  EXPECT_EQ(read_file(state_file()).find("hands.txt"), std::string::npos) << read_file(state_file());

  auto driver = start();
  ASSERT_TRUE(driver->invoke("set_session", {{"token", "t"}}).contains("answer"));
  ASSERT_TRUE(eventually([&] { return uploads().size() == 2; }, 60s));
  const auto again = uploads();
  EXPECT_EQ(again[1].body, part(boundary(again[1]), "Winamax/alice/hands.txt", "hands.txt", hands) + "--" +
                               boundary(again[1]) + "--\r\n");
  ASSERT_TRUE(eventually([&] { return read_file(state_file()).find("hands.txt") != std::string::npos; }, 30s));
  EXPECT_EQ(read_file(state_file()), "{\"custom\":[],\"sent\":{" + json((wine_history / "hands.txt").string()).dump() +
                                         ":[" + std::to_string(hands.size()) + ",1700000000]}}");
}

// A page's form with files, sent by XMLHttpRequest, reaches the web service as the very bytes a
// browser would send, through the program's proxy.
TEST_F(SyncProgram, FormDataWithFilesCrossesTheWebview) {
  auto driver = start();
  // The page's transport is in place once the page has drawn itself.
  ASSERT_TRUE(eventually(
      [&] {
        return driver->execute("return (document.getElementById('root')?.childElementCount ?? 0) > 0;",
                               json::array()) == true;
      },
      60s));
  const json answer = driver->execute_async(R"JS(
    const done = arguments[0];
    const bytes = new Uint8Array(256);
    for (let i = 0; i < 256; i += 1) bytes[i] = i;
    const form = new FormData();
    form.append('upload_batch_id', 'batch_1_abc');
    form.append('hands/a "b".txt', new File(['Hand #1\r\nSeat 1\n'], 'a "b".txt'));
    form.append('hands/raw.xml', new File([bytes], 'raw.xml', { type: 'application/xml' }));
    const xhr = new XMLHttpRequest();
    xhr.open('POST', '/api/user-hand-import');
    xhr.onload = () => done({ status: xhr.status, text: xhr.responseText });
    xhr.onerror = () => done({ error: true });
    xhr.send(form);
  )JS");
  EXPECT_EQ(answer, json({{"status", 200}, {"text", "{}"}}));
  const auto received = uploads();
  ASSERT_EQ(received.size(), 1u);
  std::smatch match;
  const std::string type = received[0].header("content-type").value_or("");
  ASSERT_TRUE(std::regex_match(type, match,
                               std::regex("multipart/form-data; boundary=(----WebKitFormBoundary[A-Za-z0-9]{16})")))
      << type;
  const std::string b = match[1].str();
  std::string all_bytes;
  for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<char>(i));
  EXPECT_EQ(received[0].body,
            "--" + b + "\r\nContent-Disposition: form-data; name=\"upload_batch_id\"\r\n\r\nbatch_1_abc\r\n" + "--" +
                b +
                "\r\nContent-Disposition: form-data; name=\"hands/a %22b%22.txt\"; filename=\"a %22b%22.txt\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\nHand #1\r\nSeat 1\n\r\n" +
                "--" + b +
                "\r\nContent-Disposition: form-data; name=\"hands/raw.xml\"; filename=\"raw.xml\"\r\n"
                "Content-Type: application/xml\r\n\r\n" +
                all_bytes + "\r\n--" + b + "--\r\n");
}

// A folder edit is on disk once it is answered: killed the moment the answer arrives, the program
// starts again with the folder. The state is large (some 30 MB of sent files), so that a save
// takes long enough for a kill that does not wait for it to land first.
TEST_F(SyncProgram, AnAnsweredFolderEditSurvivesAKill) {
  std::string state = "{\"custom\":[],\"sent\":{";
  for (int i = 0; i < 300'000; ++i) {
    if (i > 0) state += ",";
    state +=
        "\"/home/player/hands/PokerStars/HH20240101 Table " + std::to_string(i) + " No Limit.txt\":[1234,1700000000]";
  }
  state += "}}";
  std::filesystem::create_directories(state_file().parent_path());
  write_file(state_file(), state, 1700000000);
  const std::string folders[] = {(home.root() / "first").string(), (home.root() / "second").string(),
                                 (home.root() / "third").string()};
  std::vector<std::string> expected;
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    auto driver = start();
    const auto window = selv_test::wait_for_window(XEnvironment::session().display(), "Tavelrune", 60s);
    ASSERT_TRUE(window);
    const json answer = driver->invoke("add_folder", {{"path", folder}});
    ASSERT_EQ(::kill(window->pid, SIGKILL), 0);
    ASSERT_TRUE(answer.contains("answer")) << answer.dump();
    ASSERT_TRUE(eventually([&] { return ::kill(window->pid, 0) != 0; }, 10s));
    expected.push_back(folder);
    std::string custom = "{\"custom\":[";
    for (std::size_t i = 0; i < expected.size(); ++i) custom += (i > 0 ? "," : "") + json(expected[i]).dump();
    EXPECT_TRUE(read_file(state_file()).starts_with(custom + "],\"sent\":{")) << read_file(state_file()).substr(0, 300);
  }
}

// A mark queued by the hotkey while its hand is not yet written, then the program killed or closed
// in order: after the next start the mark is still there, and once the hand is written it goes to
// the web service, once, and leaves "marks.json".
TEST_F(SyncProgram, AQueuedMarkOutlivesTheProgram) {
  const auto hands = wine_history / "table.txt";
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "killed" : "closed");
    std::filesystem::remove(marks_file());
    const std::size_t posted_before = posted("/api/hand-marks").size();
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    write_file(hands, "Hand #1\n", before - 60);  // as the table left it: the marked hand is not in it yet
    {
      auto driver = start();
      const auto window = selv_test::wait_for_window(XEnvironment::session().display(), "Tavelrune", 60s);
      ASSERT_TRUE(window);
      ASSERT_TRUE(driver->invoke("set_session", {{"token", "t"}}).contains("answer"));
      x11_testing::Outside hand(XEnvironment::session().display());
      hand.key("F9", true);
      hand.key("F9", false);
      ASSERT_TRUE(eventually([&] { return read_file(marks_file()).find("marked_at") != std::string::npos; }, 30s));
      if (killed) {
        ASSERT_EQ(::kill(window->pid, SIGKILL), 0);
      } else {
        selv_test::request_close(XEnvironment::session().display(), window->id);
      }
      ASSERT_TRUE(eventually([&] { return ::kill(window->pid, 0) != 0; }, 30s));
    }
    EXPECT_EQ(posted("/api/hand-marks").size(), posted_before);

    auto driver = start();
    const auto pending = [&] {
      return driver->invoke("status").value("answer", json::object()).value("marks_pending", -1);
    };
    EXPECT_EQ(pending(), 1);
    ASSERT_TRUE(driver->invoke("set_session", {{"token", "t"}}).contains("answer"));
    write_file(hands, "Hand #1\nHand #2\n", before + 600);  // the hand is written
    ASSERT_TRUE(eventually([&] { return pending() == 0; }, 60s));
    // The delivered mark leaves the file with the writer's next save, just after it leaves the queue.
    EXPECT_TRUE(eventually([&] { return read_file(marks_file()) == "{\"marks\":[]}"; }, 30s))
        << read_file(marks_file());
    const auto marks = posted("/api/hand-marks");
    ASSERT_EQ(marks.size(), posted_before + 1);
    EXPECT_EQ(marks.back().header("authorization"), "Bearer t");
    EXPECT_NE(marks.back().body.find("Hand #2"), std::string::npos);
  }
}

// A quit signal (a logout, a shutdown, Ctrl-C) right after a mark is counted, while "marks.json"
// is being written: the program ends as closing its window does, with status 0, the save done and
// the mark in the file. The file holds 200,000 marks kept from before (marked a day ahead by the
// clock, so that no tick tries them meanwhile), so that its save is still going when the signal
// comes.
TEST_F(SyncProgram, AQuitSignalDuringAMarksSaveKeepsTheMark) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  constexpr std::size_t kept_marks = 200'000;
  std::string kept = R"({"marks":[)";
  for (std::size_t i = 0; i < kept_marks; ++i) {
    kept += (i > 0 ? R"(,{"title":"NL Table )" : R"({"title":"NL Table )") + std::to_string(i) + R"(","marked_at":)" +
            std::to_string(now + 86'400) + "}";
  }
  kept += "]}";
  write_file(marks_file(), kept, now);
  const auto marks_in_file = [&] {
    const json saved = json::parse(read_file(marks_file()), nullptr, false);
    return saved.is_object() && saved.contains("marks") ? saved["marks"].size() : 0;
  };
  const auto saving = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(marks_file().parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("marks.json.") && !name.starts_with("marks.json.bad")) return true;
    }
    return false;
  };

  std::size_t expected = kept_marks;
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    Environment env = environment();
    env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(selv_test::free_loopback_port());
    selv_test::Process selvanite({program, "--automation"}, env, home.root() / "program.log");
    {
      WebDriver driver(environment(), home.root() / "webdriver.log", env["WEBKIT_INSPECTOR_SERVER"]);
      driver.attach_session(120s);
      ASSERT_TRUE(driver.invoke("set_session", {{"token", "t"}}).contains("answer"));
      ASSERT_EQ(driver.invoke("status").value("answer", json::object()).value("marks_pending", 0u), expected);
      x11_testing::Outside hand(XEnvironment::session().display());
      hand.key("F9", true);
      hand.key("F9", false);
      // Looked at without a pause: the save lasts some tens of milliseconds.
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (!saving() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      ASSERT_TRUE(saving()) << selvanite.log_text();
      ASSERT_EQ(::kill(selvanite.pid(), signal), 0);
      EXPECT_EQ(selvanite.wait(60s), 0) << selvanite.log_text();
    }
    ++expected;
    EXPECT_EQ(marks_in_file(), expected) << selvanite.log_text();
    EXPECT_FALSE(saving());
  }
}

// A mark kept by an earlier run, 15 minutes old, in a marks file that also holds a bad record, and
// a web service that is down at start: the file is named in the log and kept aside, the good mark
// stays pending while the service cannot be reached, and goes to it, once, when it listens. Then
// what the folder's watch does not see goes all the same: the history grown through a second name
// outside its folder, a link's target that appears.
TEST_F(SyncProgram, AKeptMarkWaitsForAServiceDownAtStart) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  write_file(wine_history / "table.txt", "Hand #1\n", now - 1000);  // as it was before the mark
  const std::string kept = R"({"marks":[{"title":"NL Table 7","marked_at":)" + std::to_string(now - 900) +
                           R"(},{"title":7,"marked_at":1}]})";
  write_file(marks_file(), kept, now - 900);
  const auto elsewhere = home.root() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_hard_link(wine_history / "table.txt", elsewhere / "table.txt");
  std::filesystem::create_symlink(elsewhere / "later.txt", wine_history / "later.txt");
  std::uint16_t port = 0;
  {
    const FakeWebService gone;  // a port that nothing listens on once it goes
    port = gone.port();
  }
  Environment env = environment();
  env["SELVANITE_API"] = "http://127.0.0.1:" + std::to_string(port);
  auto driver = start(env);
  ASSERT_TRUE(driver->invoke("set_session", {{"token", "t"}}).contains("answer"));
  const auto status = [&] { return driver->invoke("status").value("answer", json::object()); };
  // The first tick signed in tries the mark before the upload; both find nobody.
  ASSERT_TRUE(eventually([&] { return status().value("error", json()).is_string(); }, 60s));
  EXPECT_TRUE(status().value("error", "").starts_with("Offline (")) << status().dump();
  EXPECT_EQ(status().value("marks_pending", -1), 1) << "an unreachable service is no verdict on the hand";
  EXPECT_EQ(read_file(marks_file().string() + ".bad"), kept);
  const std::string log = read_file(home.root() / "webdriver.log");
  EXPECT_NE(log.find("[selvanite] marks file unreadable: " + marks_file().string() + ", kept as " +
                     marks_file().string() + ".bad; 1 mark read from it, 1 left out | Error: "),
            std::string::npos)
      << log;

  FakeWebService back(port);
  ASSERT_TRUE(driver->invoke("sync_now").contains("answer"));
  ASSERT_TRUE(eventually([&] { return status().value("marks_pending", -1) == 0; }, 60s));
  ASSERT_TRUE(eventually([&] { return status().value("uploads", 0) == 1; }, 60s)) << status().dump();
  std::size_t posted_marks = 0;
  for (const auto& request : back.requests()) posted_marks += request.path == "/api/hand-marks" ? 1 : 0;
  EXPECT_EQ(posted_marks, 1u);

  write_file(elsewhere / "table.txt", "Hand #1\nHand #2\n", now);
  write_file(elsewhere / "later.txt", "Hand #3\n", now);
  ASSERT_TRUE(driver->invoke("sync_now").contains("answer"));
  ASSERT_TRUE(eventually([&] { return status().value("uploads", 0) == 2; }, 60s)) << status().dump();
  std::string sent;
  for (const auto& request : back.requests()) {
    if (request.path == "/api/user-hand-import") sent = request.body;
  }
  EXPECT_NE(sent.find("Hand #1\nHand #2\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Hand #3\n"), std::string::npos) << sent;
}
