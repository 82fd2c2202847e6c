// The Import Hands dialog of the real program, signed in against the hosted service's stand-in:
// the files of a pick reach a loopback web service through the webview, in chunks of one import.
// A page driven by WebDriver never gets the shell's folder chooser (WebKit answers file inputs of
// automated pages itself, and refuses folders), so the pick is handed to the dialog's input from
// inside the page; the chooser itself has its test beside the shell.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

#include "hosted_stand_in.h"
#include "support/temp_home.h"
#include "support/webdriver.h"
#include "support/x_session.h"
#include "tools/fake_web_service.h"

namespace {

using namespace std::chrono_literals;
using e2e::eventually;
using nlohmann::json;
using selv_test::WebDriver;
using selv_test::XEnvironment;
using selvanite::testing::FakeWebService;
using selvanite::testing::RecordedRequest;

const auto* const x_environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);
const std::string program = SELV_PROGRAM;
constexpr std::size_t MiB = 1 << 20;

struct Part {
  std::string name;
  std::string filename;  // "" for a text field
  std::string content;
};

// The parts of a multipart/form-data body.
std::vector<Part> parts_of(const RecordedRequest& request) {
  std::smatch match;
  const std::string type = request.header("content-type").value_or("");
  if (!std::regex_search(type, match, std::regex("boundary=(.+)$"))) return {};
  const std::string delimiter = "--" + match[1].str();
  std::vector<Part> parts;
  std::size_t at = request.body.find(delimiter);
  while (at != std::string::npos && request.body.compare(at + delimiter.size(), 2, "--") != 0) {
    const std::size_t head = at + delimiter.size() + 2;
    const std::size_t body = request.body.find("\r\n\r\n", head) + 4;
    const std::size_t next = request.body.find(delimiter, body);
    const std::string headers = request.body.substr(head, body - head);
    std::smatch field;
    Part part;
    if (std::regex_search(headers, field, std::regex("name=\"([^\"]*)\""))) part.name = field[1];
    if (std::regex_search(headers, field, std::regex("filename=\"([^\"]*)\""))) part.filename = field[1];
    part.content = request.body.substr(body, next - body - 2);
    parts.push_back(part);
    at = next;
  }
  return parts;
}

class ImportProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    service.route("/api/user-hand-import", {selvanite::testing::answer_with(200, R"({"ok":true})")});
    auto env = home.environment(XEnvironment::session().display());
    env["SELVANITE_API"] = service.base_url();
    driver = std::make_unique<WebDriver>(env, home.root() / "webdriver.log");
    driver->start_session(program, {"--automation"});
    ASSERT_TRUE(eventually([&] { return count("#login-email") == 1; }, 60s)) << stand_in.dump();
    e2e::sign_in(*driver, e2e::stand_in_email, e2e::stand_in_password);
    ASSERT_TRUE(eventually([&] { return count("[data-testid=main-app]") == 1; }, 60s)) << stand_in.dump();
  }
  [[nodiscard]] int count(const std::string& selector) {
    const json found =
        driver->execute("return document.querySelectorAll(arguments[0]).length;", json::array({selector}));
    return found.is_number() ? found.get<int>() : -1;
  }
  [[nodiscard]] std::vector<RecordedRequest> uploads() {
    std::vector<RecordedRequest> found;
    for (auto& request : service.requests()) {
      if (request.method == "POST" && request.path == "/api/user-hand-import") found.push_back(std::move(request));
    }
    return found;
  }

  selv_test::TempHome home;
  e2e::HostedStandIn stand_in{home.root()};
  FakeWebService service;
  std::unique_ptr<WebDriver> driver;
};

}  // namespace

TEST_F(ImportProgram, PickedFilesReachTheServiceInChunksOfOneImport) {
  // The entry is enabled once the page has read the player's state: click until the dialog opens.
  // The click is the page's own: WebKitWebDriver's element click can hang on a page that is still
  // loading its chunks, and what is tested here is the upload, not the pointer.
  ASSERT_TRUE(eventually(
      [&] {
        if (count("[data-testid=import-pick]") == 1) return true;
        if (count("[role=dialog]") == 0) {
          (void)driver->execute("document.querySelector(\"[aria-label='Import hands']\")?.click();");
        }
        return false;
      },
      60s));
  // Three hand histories of 1 MiB each, one beside them that is not one, as a pick lists them.
  (void)driver->execute(R"JS(
    const input = document.querySelector('[data-testid=import-folder-input]');
    const picked = new DataTransfer();
    for (const name of ['a.txt', 'b.xml', 'notes.json', 'c.txt']) {
      picked.items.add(new File([name.endsWith('.json') ? '{}' : name[0].repeat(1 << 20)], name));
    }
    input.files = picked.files;
    input.dispatchEvent(new Event('change', {bubbles: true}));
  )JS",
                        json::array());

  ASSERT_TRUE(eventually([&] { return uploads().size() == 2; }, 60s)) << uploads().size() << " uploads";
  const auto received = uploads();
  std::set<std::string> ids;
  std::vector<std::vector<std::string>> files;
  std::vector<bool> finalized;
  for (const auto& request : received) {
    const auto parts = parts_of(request);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts[0].name, "upload_batch_id");
    ids.insert(parts[0].content);
    finalized.push_back(
        std::ranges::any_of(parts, [](const Part& p) { return p.name == "finalize" && p.content == "true"; }));
    std::vector<std::string> names;
    for (const auto& part : parts) {
      if (part.filename.empty()) continue;
      names.push_back(part.name);
      EXPECT_EQ(part.content, std::string(MiB, part.filename[0])) << part.name;
    }
    files.push_back(names);
  }
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_TRUE(std::regex_match(*ids.begin(), std::regex("batch_[0-9]{13}_[0-9a-z]{1,6}"))) << *ids.begin();
  EXPECT_EQ(finalized, (std::vector<bool>{false, true}));
  EXPECT_EQ(files[0].size(), 2u);
  EXPECT_EQ(files[1].size(), 1u);
  std::set<std::string> all(files[0].begin(), files[0].end());
  all.insert(files[1].begin(), files[1].end());
  EXPECT_EQ(all, (std::set<std::string>{"a.txt", "b.xml", "c.txt"}));
}
