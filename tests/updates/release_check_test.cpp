// The release check against a release server on loopback: manifests and downloads as a table,
// each checked for the lines of the update log, the phases sent to the pages, the pending slot,
// the check's result and the update thread's next sleep.
#include "updates/release_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "shell/testing/fake_app.h"
#include "support/leftovers.h"
#include "tools/fake_web_service.h"
#include "tools/release_signing.h"
#include "updates/pending_installer.h"
#include "updates/updates_paths.h"

namespace {

using namespace std::chrono_literals;
using namespace selvanite::updates;
using selvanite::testing::FakeWebService;
using selvanite::testing::ScriptedAnswer;
using selvanite::testing::SigningKey;
using shell::testing::FakeApp;

const std::string checking = "phase:Checking for a newer version\u2026";
std::string downloading(const std::string& v) { return "phase:Downloading " + v + "\u2026"; }
std::string ready(const std::string& v) { return "ready:" + v; }

ScriptedAnswer json_answer(std::string body, int status = 200) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

ScriptedAnswer file_answer(std::string body, int status = 200) {
  ScriptedAnswer answer = json_answer(std::move(body), status);
  answer.content_type = "application/octet-stream";
  return answer;
}

std::string installer_of(const std::string& version) {
  std::string bytes;
  while (bytes.size() < 3000) bytes += "#!/bin/sh\n# installer " + version + "\n";
  return bytes;
}

// The log file's lines without their time stamps.
std::vector<std::string> logged(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.find(' ');
    lines.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
  }
  return lines;
}

std::vector<std::string> sent_events(const FakeApp& app) {
  std::vector<std::string> out;
  for (const auto& emitted : app.emitted()) {
    EXPECT_EQ(emitted.label, "") << "update events go to every window";
    const std::string kind = emitted.event == "update://phase"   ? "phase:"
                             : emitted.event == "update://ready" ? "ready:"
                                                                 : "?";
    out.push_back(kind + emitted.payload.get<std::string>());
  }
  return out;
}

// An expected line: exact, or a prefix when it ends with "*".
bool line_matches(const std::string& expected, const std::string& line) {
  if (expected.ends_with('*')) return line.starts_with(expected.substr(0, expected.size() - 1));
  return line == expected;
}

class ReleaseCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new selv_test::TempFolder("selv-release-check-");
    log_file = folder->path() / "updates.log";
    ASSERT_TRUE(updates_paths().set({log_file, "tavelrune-update"}));
    key = new SigningKey(folder->path(), "release");
    other_key = new SigningKey(folder->path(), "other");
  }
  static void TearDownTestSuite() {
    delete other_key;
    delete key;
    delete folder;
  }

  void SetUp() override {
    (void)take_pending();
    std::ofstream(log_file, std::ios::trunc).flush();
  }

  [[nodiscard]] std::string manifest_path() const { return "/releases/linux/" + this_platform().arch + "/latest.json"; }

  [[nodiscard]] UpdateClientSettings settings() const {
    UpdateClientSettings s;
    s.endpoints = {service.base_url() + "/releases/{{target}}/{{arch}}/latest.json"};
    s.pubkey = key->public_key_base64();
    s.current = *parse_version("0.1.3");
    return s;
  }

  // A manifest offering the version, downloaded from PATH on the server, signed as given.
  [[nodiscard]] std::string manifest(const std::string& version, const std::string& signature,
                                     const std::string& path = "/dl/installer.run",
                                     const std::string& platform = "") const {
    nlohmann::json entry = {{"url", service.base_url() + path}, {"signature", signature}};
    nlohmann::json platforms = {{platform.empty() ? "linux-" + this_platform().arch + "-run" : platform, entry}};
    return nlohmann::json{{"version", version},
                          {"notes", "Notes of " + version},
                          {"pub_date", "2026-03-01T10:00:00Z"},
                          {"platforms", platforms}}
        .dump();
  }

  static std::string signed_by(const SigningKey& signer, const std::string& bytes) {
    return selvanite::testing::base64(signer.sign(bytes));
  }

  inline static selv_test::TempFolder* folder = nullptr;
  inline static std::filesystem::path log_file;
  inline static SigningKey* key = nullptr;
  inline static SigningKey* other_key = nullptr;
  FakeWebService service;
};

TEST_F(ReleaseCheckTest, OutcomesAsLinesPhasesSlotResultAndSleep) {
  const std::string v4 = installer_of("0.1.4");
  const std::string v5 = installer_of("0.1.5");
  const std::string good4 = signed_by(*key, v4);
  const std::string good5 = signed_by(*key, v5);
  const std::string n4 = std::to_string(v4.size());
  const std::string n5 = std::to_string(v5.size());
  const std::string offered = "0.1.4 available (running 0.1.3)";
  const std::string stored4 =
      "0.1.4 downloaded (" + n4 + " bytes) \u2014 offered by the Update button, installs on quit otherwise";

  ScriptedAnswer cut = file_answer(v4);
  cut.etag = "\"r4\"";
  cut.ranges = true;
  cut.cut_at = 1000;
  ScriptedAnswer rest = cut;
  rest.cut_at.reset();
  ScriptedAnswer stalled = file_answer(v4);
  stalled.stall_at = 100;
  stalled.stall_ms = 20'000;
  ScriptedAnswer slow_manifest = json_answer(manifest("0.1.4", good4));
  slow_manifest.stall_at = 5;
  slow_manifest.stall_ms = 20'000;
  ScriptedAnswer moved;
  moved.status = 302;
  moved.headers = {{"Location", "/dl/elsewhere.run"}};

  struct Case {
    std::string name;
    std::optional<std::string> pending_before;
    std::vector<ScriptedAnswer> manifest;
    std::vector<ScriptedAnswer> download;  // on /dl/installer.run
    std::vector<std::string> lines;
    std::vector<std::string> events;
    std::optional<std::string> pending_after;
    bool result;
    std::size_t requests;
    std::function<void(UpdateClientSettings&)> adjust = nullptr;
    std::vector<std::pair<std::string, ScriptedAnswer>> more_routes = {};
  };
  const std::vector<Case> cases{
      {"newer release with a leading v",
       {},
       {json_answer(manifest("v0.1.4", good4))},
       {file_answer(v4)},
       {offered, stored4},
       {checking, downloading("0.1.4"), ready("0.1.4")},
       "0.1.4",
       true,
       2},
      {"the offered version is already pending",
       "0.1.4",
       {json_answer(manifest("0.1.4", good4))},
       {file_answer(v4)},
       {},
       {checking},
       "0.1.4",
       true,
       1},
      {"a newer one replaces the pending one",
       "0.1.4",
       {json_answer(manifest("0.1.5", good5))},
       {file_answer(v5)},
       {"0.1.5 available (running 0.1.3)", "0.1.5 downloaded (" + n5 + " bytes) \u2014 REPLACES the pending 0.1.4"},
       {checking, downloading("0.1.5"), ready("0.1.5")},
       "0.1.5",
       true,
       2},
      {"status 204", {}, {json_answer("", 204)}, {}, {"checked: already up to date"}, {checking}, {}, false, 1},
      {"the same version",
       {},
       {json_answer(manifest("0.1.3", good4))},
       {},
       {"checked: already up to date"},
       {checking},
       {},
       false,
       1},
      {"the same version with build metadata",
       {},
       {json_answer(manifest("0.1.3+build.7", good4))},
       {},
       {"checked: already up to date"},
       {checking},
       {},
       false,
       1},
      {"a version that would forge a line",
       {},
       {json_answer(R"({"version":"0.1.4\nforged 1 line\r\t\u0007","url":"http://h/x","signature":"s"})")},
       {},
       {"check failed: invalid version `0.1.4\\nforged 1 line\\r\\t\\u0007`*"},
       {checking},
       {},
       false,
       1},
      {"an older version, with one pending",
       "0.1.4",
       {json_answer(manifest("0.1.2", good4))},
       {},
       {"checked: already up to date"},
       {checking},
       "0.1.4",
       true,
       1},
      {"the endpoint fails",
       {},
       {json_answer("oops", 503)},
       {},
       {"check failed: Could not fetch a valid release JSON from the remote"},
       {checking},
       {},
       false,
       1},
      {"no platform entry, not even newer",
       {},
       {json_answer(manifest("0.1.0", good4, "/dl/installer.run", "windows-x86_64"))},
       {},
       {"check failed: none of the platforms [\"linux-*"},
       {checking},
       {},
       false,
       1},
      {"not JSON",
       {},
       {json_answer("<html>")},
       {},
       {"check failed: expected value at line 1 column 1"},
       {checking},
       {},
       false,
       1},
      {"version and name",
       {},
       {json_answer(R"({"version":"0.1.4","name":"0.1.4","url":"http://h/x","signature":"s"})")},
       {},
       {"check failed: duplicate field `version`*"},
       {checking},
       {},
       false,
       1},
      {"a bad version",
       "0.1.4",
       {json_answer(R"({"version":"0.1.4.1","url":"http://h/x","signature":"s"})")},
       {},
       {"check failed: invalid version `0.1.4.1`*"},
       {checking},
       "0.1.4",
       true,
       1},
      {"a bad date",
       {},
       {json_answer(R"({"version":"0.1.4","pub_date":"soon","url":"http://h/x","signature":"s"})")},
       {},
       {"check failed: invalid value: `soon`, expected an RFC 3339 date-time*"},
       {checking},
       {},
       false,
       1},
      {"no url",
       {},
       {json_answer(R"({"version":"0.1.4","signature":"s"})")},
       {},
       {"check failed: the `url` field was not set on the updater response"},
       {checking},
       {},
       false,
       1},
      {"no signature",
       {},
       {json_answer(R"({"version":"0.1.4","url":"http://h/x"})")},
       {},
       {"check failed: the `signature` field was not set on the updater response"},
       {checking},
       {},
       false,
       1},
      {"a relative download URL",
       {},
       {json_answer(R"({"version":"0.1.4","url":"/x.run","signature":"s"})")},
       {},
       {"check failed: `/x.run` is not an absolute URL*"},
       {checking},
       {},
       false,
       1},
      {"an oversized manifest",
       {},
       {json_answer(std::string((1 << 20) + 1, ' '))},
       {},
       {"check failed: the response is larger than 1048576 bytes"},
       {checking},
       {},
       false,
       1},
      {"a manifest that never ends",
       {},
       {slow_manifest},
       {},
       {"check failed: the transfer took longer than 1 s"},
       {checking},
       {},
       false,
       1,
       [](UpdateClientSettings& s) { s.limits.manifest.total = 1s; }},
      {"no server at all",
       {},
       {},
       {},
       {"check failed: Failed to connect to 127.0.0.1 port 1*"},
       {checking},
       {},
       false,
       0,
       [](UpdateClientSettings& s) { s.endpoints = {"http://127.0.0.1:1/releases/{{target}}/{{arch}}/latest.json"}; }},
      {"download 404 keeps what was pending",
       "0.1.2",
       {json_answer(manifest("0.1.4", good4))},
       {file_answer("gone", 404)},
       {offered, "download/verify failed for 0.1.4: `Download request failed with status: 404 Not Found`"},
       {checking, downloading("0.1.4")},
       "0.1.2",
       true,
       2},
      {"a tampered installer",
       {},
       {json_answer(manifest("0.1.4", good4))},
       {file_answer(v4 + "x")},
       {offered, "download/verify failed for 0.1.4: the signature does not match the file"},
       {checking, downloading("0.1.4")},
       {},
       false,
       2},
      {"signed with another key",
       {},
       {json_answer(manifest("0.1.4", signed_by(*other_key, v4)))},
       {file_answer(v4)},
       {offered, "download/verify failed for 0.1.4: the signature's key id *"},
       {checking, downloading("0.1.4")},
       {},
       false,
       2},
      {"an undecodable signature",
       {},
       {json_answer(manifest("0.1.4", "%%%"))},
       {file_answer(v4)},
       {offered, "download/verify failed for 0.1.4: the signature is not base64 text"},
       {checking, downloading("0.1.4")},
       {},
       false,
       2},
      {"a cut-off download resumes",
       {},
       {json_answer(manifest("0.1.4", good4))},
       {cut, rest},
       {offered, stored4},
       {checking, downloading("0.1.4"), ready("0.1.4")},
       "0.1.4",
       true,
       3},
      {"a stalled download",
       {},
       {json_answer(manifest("0.1.4", good4))},
       {stalled},
       {offered, "download/verify failed for 0.1.4: no data arrived for 1 s"},
       {checking, downloading("0.1.4")},
       {},
       false,
       2,
       [](UpdateClientSettings& s) { s.limits.installer.stall = 1s; }},
      {"an oversized installer",
       {},
       {json_answer(manifest("0.1.4", good4))},
       {file_answer(v4)},
       {offered, "download/verify failed for 0.1.4: the response is larger than 2000 bytes"},
       {checking, downloading("0.1.4")},
       {},
       false,
       2,
       [](UpdateClientSettings& s) { s.limits.installer.max_body = 2000; }},
      {"a redirected download",
       {},
       {json_answer(manifest("0.1.4", good4))},
       {moved},
       {offered, stored4},
       {checking, downloading("0.1.4"), ready("0.1.4")},
       "0.1.4",
       true,
       3,
       nullptr,
       {{"/dl/elsewhere.run", file_answer(v4)}}},
      {"a bad built-in key",
       "0.1.4",
       {},
       {},
       {"updater unavailable: invalid verification key: *"},
       {},
       "0.1.4",
       false,
       0,
       [](UpdateClientSettings& s) { s.pubkey = "not a key"; }},
      {"a bad endpoint",
       {},
       {},
       {},
       {"updater unavailable: invalid release endpoint: *"},
       {},
       {},
       false,
       0,
       [](UpdateClientSettings& s) { s.endpoints = {"ftp://h/latest.json"}; }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)take_pending();
    if (c.pending_before) {
      ASSERT_TRUE(
          store_pending({*c.pending_before, "", *selvanite::MemoryFile::from(std::vector<std::uint8_t>(10, 1))}));
    }
    std::ofstream(log_file, std::ios::trunc).flush();
    service.clear();
    if (!c.manifest.empty()) service.route(manifest_path(), c.manifest);
    if (!c.download.empty()) service.route("/dl/installer.run", c.download);
    for (const auto& [path, answer] : c.more_routes) service.route(path, {answer});
    UpdateClientSettings s = settings();
    if (c.adjust) c.adjust(s);

    auto core = std::make_shared<FakeApp>();
    const shell::AppHandle app(core);
    bool result = false;
    UpdatesLoop loop([&] { return result = check_for_update(app, s); });
    const auto start = UpdatesLoop::Clock::time_point{} + 1h;
    const auto next = loop.tick(start);

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(next - start, c.result ? recheck_while_pending : recheck_otherwise);
    const auto lines = logged(log_file);
    ASSERT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(line_matches(c.lines[i], lines[i])) << lines[i];
    EXPECT_EQ(sent_events(*core), c.events);
    EXPECT_EQ(pending_update_version(), c.pending_after);
    EXPECT_EQ(service.requests().size(), c.requests);
  }
}

TEST_F(ReleaseCheckTest, AStoredInstallerIsTheVerifiedBytesWithTheNotes) {
  const std::string bytes = installer_of("0.2.0");
  service.route(manifest_path(), {json_answer(manifest("0.2.0", signed_by(*key, bytes)))});
  service.route("/dl/installer.run", {file_answer(bytes)});
  auto core = std::make_shared<FakeApp>();
  ASSERT_TRUE(check_for_update(shell::AppHandle(core), settings()));
  auto taken = take_pending();
  ASSERT_TRUE(taken && *taken);
  EXPECT_EQ((*taken)->version, "0.2.0");
  EXPECT_EQ((*taken)->notes, "Notes of 0.2.0");
  const auto held = (*taken)->bytes.bytes();
  ASSERT_TRUE(held);
  EXPECT_EQ(std::string(held->begin(), held->end()), bytes);

  const auto sent = service.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("accept"), "application/json");
  EXPECT_EQ(sent[1].header("accept"), "application/octet-stream");
  EXPECT_EQ(sent[0].header("user-agent"), "tavelrune-updater/0.1.3");
}

TEST(UpdatesLoop, ChecksAtOnceThenAfterTheSleepItsResultChose) {
  std::vector<bool> results{true, false, true};
  std::size_t checks = 0;
  UpdatesLoop loop([&] { return results.at(checks++); });
  const auto t0 = UpdatesLoop::Clock::time_point{} + 5h;
  EXPECT_EQ(loop.tick(t0), t0 + 1200s);
  EXPECT_EQ(checks, 1u);
  EXPECT_EQ(loop.tick(t0 + 1199s), t0 + 1200s);  // not yet due
  EXPECT_EQ(checks, 1u);
  EXPECT_EQ(loop.tick(t0 + 1200s), t0 + 1200s + 10800s);
  EXPECT_EQ(loop.tick(t0 + 1200s + 10800s), t0 + 1200s + 10800s + 1200s);
  EXPECT_EQ(checks, 3u);

  UpdatesLoop throwing([]() -> bool { throw std::runtime_error("boom"); });
  EXPECT_EQ(throwing.tick(t0), t0 + 10800s);  // the thread goes on
}

}  // namespace
