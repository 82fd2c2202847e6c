#include "main/dispatcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "desktop/memory.h"
#include "hud/hud_state.h"
#include "main/command_names.h"
#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"
#include "support/environment.h"
#include "sync/shared.h"
#include "sync/temp_dir.h"
#include "tiles/thread_desktop.h"
#include "tools/fake_web_service.h"
#include "updates/pending_installer.h"

using namespace selvanite;
namespace fixtures = selvanite::testing;
using Json = nlohmann::json;
using fixtures::EmptyWindowsRoots;
using fixtures::TempDir;

namespace {

class RecordingNotifications : public shell::Notification {
 public:
  std::vector<std::string> bodies;
  shell::Result<void> show(std::string_view, std::string_view body) override {
    bodies.emplace_back(body);
    return {};
  }
};

struct Answer {
  bool done = false;
  bool ok = false;
  std::string text;
};

struct Call {
  bool handled = false;
  std::shared_ptr<Answer> answer;
};

class Dispatcher : public ::testing::Test {
 protected:
  Dispatcher() {
    selv_test::set_env("SELVANITE_API", "https://api.test");
    shell::Context context;
    context.product_name = "Tavelrune";
    core = std::make_shared<shell::testing::FakeApp>(context);
    shell::WindowOptions main_window;
    main_window.label = "main";
    core->add_window(main_window);
    core->add_plugin(typeid(shell::Notification), &notifications);
    app = std::make_unique<shell::AppHandle>(core);
    sync::Shared shared;
    shared.state_path = dir.path() / "state.json";
    app->manage(std::move(shared));
    app->manage(hud::HudState{});
  }

  Call call(std::string name, shell::CommandBody body = Json::object(),
            std::map<std::string, std::string> headers = {}) {
    auto answer = std::make_shared<Answer>();
    shell::CommandRequest request{std::move(name),
                                  std::move(body),
                                  std::move(headers),
                                  "main",
                                  *app,
                                  shell::Responder([answer](bool ok, std::string text) {
                                    answer->done = true;
                                    answer->ok = ok;
                                    answer->text = std::move(text);
                                  })};
    const bool handled = app::invoke_handler(request);
    if (!handled) unhandled.push_back(std::move(request));  // the shell keeps it and answers itself
    return {handled, answer};
  }

  // Calls and expects an answer (not a rejection) at once.
  std::string answered(std::string name, shell::CommandBody body = Json::object()) {
    const Call c = call(std::move(name), std::move(body));
    EXPECT_TRUE(c.handled);
    EXPECT_TRUE(c.answer->done);
    EXPECT_TRUE(c.answer->ok) << c.answer->text;
    return c.answer->text;
  }

  sync::Shared shared() { return *sync::lock_shared(*app); }
  hud::HudState hud_state() { return *hud::lock_hud(*app); }

  selv_test::UnsetAtEnd env_at_end{"SELVANITE_API"};
  EmptyWindowsRoots roots;
  TempDir dir;
  RecordingNotifications notifications;
  std::shared_ptr<shell::testing::FakeApp> core;
  std::unique_ptr<shell::AppHandle> app;
  std::vector<shell::CommandRequest> unhandled;
};

Json parse(std::string_view text) { return Json::parse(text); }

// The other tests of this program see an empty memory desktop, never a display.
void restore_empty_desktop() {
  auto empty = std::make_shared<desktop::MemoryDesktop>();
  tiles::set_desktop_maker([empty]() -> Result<std::shared_ptr<desktop::Desktop>> { return empty; });
}

}  // namespace

TEST(CommandNames, ExactlyTheThirtyNames) {
  const std::vector<std::string> all = {
      "site",          "site_base",       "status",       "sync_now",       "set_session",
      "add_folder",    "remove_folder",   "api_fetch",    "api_upload",     "notify",
      "set_hud",       "hud_defs",        "hud_def_rows", "hud_layout",     "hud_rows",
      "hud_move",      "hud_data",        "hud_panels",   "hud_drag",       "hud_mark",
      "open_opponent", "opponent_target", "hotkeys",      "set_hotkeys",    "hotkeys_pause",
      "tables_view",   "tables_grid",     "tables_place", "update_pending", "update_install_and_restart"};
  ASSERT_EQ(all.size(), app::command_count);
  for (const auto& name : all) {
    const auto command = app::find_command(name);
    ASSERT_TRUE(command) << name;
    EXPECT_EQ(app::command_name(*command), name);
  }
  const std::string near_misses[] = {"Status",
                                     "status ",
                                     " status",
                                     "sync-now",
                                     "SITE",
                                     "",
                                     "sit",
                                     "hud_defss",
                                     "update_install_and_restar",
                                     "update_install_and_restartx",
                                     "tables",
                                     "hud"};
  for (const auto& name : near_misses) EXPECT_FALSE(app::find_command(name)) << name;
  EXPECT_FALSE(app::find_command(std::string_view("status\0", 7)));
  EXPECT_FALSE(app::find_command(std::string_view("set_hud\0", 8)));
}

TEST_F(Dispatcher, NamesNotHandledAreLeftToTheShell) {
  const std::string names[] = {"Status", "status ", "sync-now", "unknown", "", "hud_marks", "HUD_MARK"};
  for (const auto& name : names) {
    const Call c = call(name);
    EXPECT_FALSE(c.handled) << name;
    EXPECT_FALSE(c.answer->done) << name;  // the responder is left to the shell
  }
}

TEST_F(Dispatcher, ArgumentErrorsAnswerTheExactTextAndChangeNothing) {
  struct Case {
    std::string name;
    shell::CommandBody body;
    std::string text;
  };
  const Case cases[] = {
      {"set_hud", parse(R"({})"), "invalid args `on` for command `set_hud`: command set_hud missing required key on"},
      {"set_hud", parse(R"({"on":"true"})"),
       "invalid args `on` for command `set_hud`: invalid type: string \"true\", expected a boolean"},
      {"set_hud", parse(R"({"on":1})"),
       "invalid args `on` for command `set_hud`: invalid type: integer `1`, expected a boolean"},
      {"set_session", shell::RawBody{'t'},
       "invalid args `token` for command `set_session`: command set_session expected a value for key token but "
       "the IPC call used a bytes payload"},
      {"set_session", parse(R"({"token":1})"),
       "invalid args `token` for command `set_session`: invalid type: integer `1`, expected a string"},
      {"add_folder", parse(R"({"folder":"/x"})"),
       "invalid args `path` for command `add_folder`: command add_folder missing required key path"},
      {"remove_folder", parse(R"({"path":["/x"]})"),
       "invalid args `path` for command `remove_folder`: invalid type: sequence, expected a string"},
      {"notify", parse(R"({"body":null})"),
       "invalid args `body` for command `notify`: invalid type: null, expected a string"},
      {"hud_def_rows", parse(R"({"rows":[]})"),
       "invalid args `id` for command `hud_def_rows`: command hud_def_rows missing required key id"},
      {"hud_def_rows", parse(R"({"id":"a","rows":[["x",2]]})"),
       "invalid args `rows` for command `hud_def_rows`: invalid type: integer `2`, expected a string"},
      {"hud_defs", parse(R"({"hud":[]})"),
       "invalid args `huds` for command `hud_defs`: command hud_defs missing required key huds"},
      {"hud_layout", shell::RawBody{'{', '}'},
       "invalid args `layout` for command `hud_layout`: command hud_layout expected a value for key layout but the "
       "IPC call used a bytes payload"},
      {"hud_rows", parse(R"({"rows":{"stats":[]}})"),
       "invalid args `rows` for command `hud_rows`: invalid type: map, expected a sequence"},
      {"hud_move", parse(R"({"key":"k","index":-1,"x":0,"y":0})"),
       "invalid args `index` for command `hud_move`: invalid value: integer `-1`, expected u32"},
      {"hud_move", parse(R"({"key":"k","index":2.5,"x":0,"y":0})"),
       "invalid args `index` for command `hud_move`: invalid type: floating point `2.5`, expected u32"},
      {"hud_move", parse(R"({"key":"k","index":4294967296,"x":0,"y":0})"),
       "invalid args `index` for command `hud_move`: invalid value: integer `4294967296`, expected u32"},
      {"hud_move", parse(R"({"key":"k","index":1,"x":"0","y":0})"),
       "invalid args `x` for command `hud_move`: invalid type: string \"0\", expected f64"},
      {"hud_move", parse(R"({"index":1,"x":0,"y":0})"),
       "invalid args `key` for command `hud_move`: command hud_move missing required key key"},
      {"hud_data", parse(R"({"label":7})"),
       "invalid args `label` for command `hud_data`: invalid type: integer `7`, expected a string"},
      {"hud_panels", parse(R"({"label":"hud-0","panels":[[1,2,3]]})"),
       "invalid args `panels` for command `hud_panels`: invalid length 3, expected an array of length 4"},
      {"hud_panels", parse(R"({"label":"hud-0","panels":[[1,2,3,4,5]]})"),
       "invalid args `panels` for command `hud_panels`: invalid length 5, expected fewer elements in array"},
      {"hud_panels", parse(R"({"label":"hud-0","panels":[[1,2,3,null]]})"),
       "invalid args `panels` for command `hud_panels`: invalid type: null, expected f64"},
      {"hud_panels", parse(R"({"label":"hud-0","panels":{}})"),
       "invalid args `panels` for command `hud_panels`: invalid type: map, expected a sequence"},
      {"hud_mark", parse(R"({"label":"hud-0","hand_id":"h1"})"),
       "invalid args `handId` for command `hud_mark`: command hud_mark missing required key handId"},
      {"hud_drag", parse(R"({"label":"hud-0","on":"false"})"),
       "invalid args `on` for command `hud_drag`: invalid type: string \"false\", expected a boolean"},
  };
  {
    auto hud = hud::lock_hud(*app);
    hud->huds = parse(R"([{"id":"a","rows":[]}])");
  }
  for (const auto& c : cases) {
    const Call got = call(c.name, c.body);
    ASSERT_TRUE(got.handled) << c.name;
    ASSERT_TRUE(got.answer->done) << c.name;
    EXPECT_FALSE(got.answer->ok) << c.name;
    EXPECT_EQ(got.answer->text, Json(c.text).dump()) << c.name;
  }
  const auto s = shared();
  EXPECT_FALSE(s.token);
  EXPECT_FALSE(s.sync_now);
  EXPECT_TRUE(s.custom.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "state.json"));
  const auto h = hud_state();
  EXPECT_FALSE(h.on);
  EXPECT_FALSE(h.refresh_now);
  EXPECT_EQ(h.huds, parse(R"([{"id":"a","rows":[]}])"));
  EXPECT_TRUE(core->emitted().empty());
  EXPECT_TRUE(notifications.bodies.empty());
}

TEST_F(Dispatcher, SiteAndSiteBaseAnswerTheApiBase) {
  EXPECT_EQ(answered("site"), R"("https://api.test")");
  EXPECT_EQ(answered("site_base", shell::RawBody{1}), R"("https://api.test")");
  selv_test::unset_env("SELVANITE_API");
  EXPECT_EQ(parse(answered("site")).get<std::string>().rfind("https://", 0), 0u);
}

TEST_F(Dispatcher, SessionAndSyncRequests) {
  struct Step {
    const char* name;
    shell::CommandBody body;
    std::optional<std::string> token;
    bool sync_now;
  };
  const Step steps[] = {
      {"set_session", parse(R"({"token":"t1"})"), "t1", true},
      {"set_session", parse(R"({"token":"t2"})"), "t2", false},
      {"set_session", parse(R"({"token":null})"), std::nullopt, false},
      {"set_session", parse(R"({})"), std::nullopt, false},
      {"set_session", parse(R"({"token":""})"), "", true},
      {"sync_now", parse("null"), "", true},
      {"sync_now", shell::RawBody{9}, "", true},
  };
  for (const auto& step : steps) {
    sync::lock_shared(*app)->sync_now = false;
    EXPECT_EQ(answered(step.name, step.body), "null");
    EXPECT_EQ(shared().token, step.token) << step.name;
    EXPECT_EQ(shared().sync_now, step.sync_now) << step.name;
  }
}

TEST_F(Dispatcher, StatusAndFolders) {
  const std::string empty_status =
      R"({"api":"https://api.test","signed_in":false,"folders":[],"synced_ago_s":null,"busy":false,)"
      R"("error":null,"marks_today":0,"marks_pending":0,"uploads":0,"save_error":null,"rooms_without_folder":[]})";
  EXPECT_EQ(answered("status"), empty_status);

  const auto added = parse(answered("add_folder", parse(R"({"path":"/hh/My HH"})")));
  EXPECT_EQ(added["folders"], parse(R"([{"room":"My HH","account":"","path":"/hh/My HH","custom":true}])"));
  EXPECT_EQ(fixtures::read_file(dir.path() / "state.json"), R"({"custom":["/hh/My HH"],"sent":{}})");
  EXPECT_TRUE(shared().sync_now);

  (void)answered("add_folder", parse(R"({"path":"/b"})"));
  const auto moved = parse(answered("add_folder", parse(R"({"path":"/hh/My HH"})")));
  EXPECT_EQ(moved["folders"].size(), 2u);
  EXPECT_EQ(moved["folders"][1]["path"], "/hh/My HH");

  sync::lock_shared(*app)->sync_now = false;
  const auto removed = parse(answered("remove_folder", parse(R"({"path":"/hh/My HH"})")));
  EXPECT_EQ(removed["folders"].size(), 1u);
  EXPECT_FALSE(shared().sync_now);
  std::filesystem::remove(dir.path() / "state.json");
  (void)answered("remove_folder", parse(R"({"path":"/not/listed"})"));
  EXPECT_EQ(fixtures::read_file(dir.path() / "state.json"), R"({"custom":["/b"],"sent":{}})");
}

// A folder edit that cannot reach the disk (here a file stands where the data folder should be) is
// refused, and the status says so in a sentence until a save succeeds again.
TEST_F(Dispatcher, AFolderEditThatIsNotSavedIsRefusedAndTheStatusSaysSoUntilASaveSucceeds) {
  const auto blocked = dir.path() / "data";
  fixtures::write_file(blocked, "a file, not a folder");
  sync::lock_shared(*app)->state_path = blocked / "state.json";
  const std::string sentence(sync::settings_not_saved);

  for (const char* command : {"add_folder", "remove_folder"}) {
    ::testing::internal::CaptureStderr();
    const Call edit = call(command, parse(R"({"path":"/hh"})"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(edit.answer->done) << command;
    EXPECT_FALSE(edit.answer->ok) << command;
    EXPECT_EQ(edit.answer->text, Json(sentence).dump()) << command;
    EXPECT_NE(log.find("state not saved to " + (blocked / "state.json").string()), std::string::npos) << log;
    EXPECT_EQ(parse(answered("status"))["save_error"], sentence) << command;
  }
  EXPECT_TRUE(shared().custom.empty());  // the edits hold in memory

  std::filesystem::remove(blocked);
  const auto added = parse(answered("add_folder", parse(R"({"path":"/hh"})")));
  EXPECT_EQ(added["save_error"], nullptr);
  EXPECT_EQ(parse(answered("status"))["save_error"], nullptr);
  EXPECT_EQ(fixtures::read_file(blocked / "state.json"), R"({"custom":["/hh"],"sent":{}})");
}

TEST_F(Dispatcher, NotifyPassesTheBodyOn) {
  EXPECT_EQ(answered("notify", parse(R"({"body":""})")), "null");
  EXPECT_EQ(answered("notify", parse(R"({"body":"\u2605 Hand marked","x":1})")), "null");
  EXPECT_EQ(notifications.bodies, (std::vector<std::string>{"", "\xE2\x98\x85 Hand marked"}));
}

TEST_F(Dispatcher, SetHudChangesOnlyTheSwitch) {
  EXPECT_EQ(answered("set_hud", parse(R"({"on":true,"extra":1})")), "null");
  auto h = hud_state();
  EXPECT_TRUE(h.on);
  EXPECT_FALSE(h.refresh_now);
  EXPECT_EQ(answered("set_hud", parse(R"({"on":false})")), "null");
  EXPECT_FALSE(hud_state().on);
}

TEST_F(Dispatcher, HudDefinitionRows) {
  struct Case {
    const char* name;
    Json huds;
    std::string id;
    Json rows;
    Json after;
  };
  const Case cases[] = {
      {"only the first definition with the id", parse(R"([{"id":"a","rows":[["x"]]},{"id":"a"}])"), "a",
       parse(R"([["vpip","pfr"]])"), parse(R"([{"id":"a","rows":[["vpip","pfr"]]},{"id":"a"}])")},
      {"a member is added, others stay", parse(R"([{"name":"n","id":"b","stats":[1]}])"), "b", parse("[]"),
       parse(R"([{"name":"n","id":"b","stats":[1],"rows":[]}])")},
      {"a number id is not the text", parse(R"([{"id":1,"rows":[]},"a",null,{"id":"1"}])"), "1", parse(R"([["h"]])"),
       parse(R"([{"id":1,"rows":[]},"a",null,{"id":"1","rows":[["h"]]}])")},
      {"no definition has the id", parse(R"([{"id":"a"}])"), "z", parse(R"([["h"]])"), parse(R"([{"id":"a"}])")},
      {"definitions null", Json(nullptr), "a", parse(R"([["h"]])"), Json(nullptr)},
      {"definitions an object", parse(R"({"id":"a"})"), "a", parse(R"([["h"]])"), parse(R"({"id":"a"})")},
      {"bytes compare exactly", parse(R"([{"id":"A"},{"id":"a "},{"id":"a"}])"), "a", parse(R"([["h"]])"),
       parse(R"([{"id":"A"},{"id":"a "},{"id":"a","rows":[["h"]]}])")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto hud = hud::lock_hud(*app);
      hud->huds = c.huds;
      hud->refresh_now = false;
    }
    core->clear_emitted();
    EXPECT_EQ(answered("hud_def_rows", Json{{"id", c.id}, {"rows", c.rows}}), "null");
    const auto h = hud_state();
    EXPECT_EQ(h.huds, c.after);
    EXPECT_TRUE(h.refresh_now);
    const auto sent = core->emitted();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].label, "main");
    EXPECT_EQ(sent[0].event, "hud-defs-save");
    EXPECT_EQ(sent[0].payload, c.after);
  }
}

TEST_F(Dispatcher, HudDefinitionRowsWithoutTheMainWindowStillAnswers) {
  (void)core->fire("main", shell::WindowEventKind::CloseRequested);  // no listener: it closes
  ASSERT_FALSE(core->has_window("main"));
  hud::lock_hud(*app)->huds = parse(R"([{"id":"a"}])");
  EXPECT_EQ(answered("hud_def_rows", parse(R"({"id":"a","rows":[["x"]]})")), "null");
  EXPECT_EQ(hud_state().huds, parse(R"([{"id":"a","rows":[["x"]]}])"));
}

TEST_F(Dispatcher, OpponentTarget) {
  EXPECT_EQ(answered("opponent_target"), "null");
  hud::lock_hud(*app)->opponent = parse(R"({"player":"Bob","site":"winamax"})");
  EXPECT_EQ(answered("opponent_target", parse(R"({"ignored":true})")), R"({"player":"Bob","site":"winamax"})");
}

TEST_F(Dispatcher, HudLayoutCommandsChangeTheLayoutThenTellTheOverlaysAndTheMainWindow) {
  for (const char* label : {"hud-00000000000000aa", "hud-00000000000000bb"}) {
    shell::WindowOptions overlay;
    overlay.label = label;
    core->add_window(overlay);
    hud::lock_hud(*app)->overlays[label] = hud::Overlay{};
  }
  struct Step {
    const char* name;
    Json args;
    Json layout;  // after the step
    bool saved;   // "hud-layout-save" follows the overlays' "hud-layout"
  };
  const Step steps[] = {
      {"hud_move", parse(R"({"key":"seat:6","index":2,"x":0.3,"y":0.7})"), parse(R"({"seat:6":{"2":[0.3,0.7]}})"),
       true},
      {"hud_move", parse(R"({"key":"seat:6","index":4294967295,"x":5,"y":-1})"),
       parse(R"({"seat:6":{"2":[0.3,0.7],"4294967295":[5.0,-1.0]}})"), true},
      {"hud_layout", parse(R"({"layout":{"seat:9":[1,2],"stats":"x"}})"), parse(R"({"seat:9":[1,2],"stats":"x"})"),
       false},
      {"hud_move", parse(R"({"key":"seat:9","index":0,"x":1,"y":1})"),
       parse(R"({"seat:9":{"0":[1.0,1.0]},"stats":"x"})"), true},
      {"hud_rows", parse(R"({"rows":[["vpip","pfr"],[]]})"),
       parse(R"({"seat:9":{"0":[1.0,1.0]},"stats":[["vpip","pfr"],[]]})"), true},
      {"hud_layout", parse(R"({"layout":"text"})"), Json("text"), false},
      {"hud_rows", parse(R"({"rows":[]})"), parse(R"({"stats":[]})"), true},
      {"hud_layout", parse(R"({"layout":null})"), Json(nullptr), false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.args.dump());
    core->clear_emitted();
    EXPECT_EQ(answered(step.name, step.args), "null");
    EXPECT_EQ(hud_state().layout, step.layout);
    EXPECT_EQ(hud_state().layout.dump(), step.layout.dump()) << "5 becomes 5.0";
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& e : core->emitted()) {
      sent.emplace_back(e.label, e.event);
      EXPECT_EQ(e.payload, step.layout);
    }
    std::vector<std::pair<std::string, std::string>> expected = {{"hud-00000000000000aa", "hud-layout"},
                                                                 {"hud-00000000000000bb", "hud-layout"}};
    if (step.saved) expected.emplace_back("main", "hud-layout-save");
    EXPECT_EQ(sent, expected);
  }
  EXPECT_FALSE(hud_state().refresh_now);

  core->clear_emitted();
  EXPECT_EQ(answered("hud_defs", parse(R"({"huds":{"not":"an array"}})")), "null");
  EXPECT_EQ(hud_state().huds, parse(R"({"not":"an array"})"));
  EXPECT_TRUE(hud_state().refresh_now);
  EXPECT_TRUE(core->emitted().empty());
}

TEST_F(Dispatcher, HudPanelsDragAndDataReachOnlyTheirOverlay) {
  auto memory = std::make_shared<desktop::MemoryDesktop>();
  tiles::set_desktop_maker([memory]() -> Result<std::shared_ptr<desktop::Desktop>> { return memory; });
  const desktop::WindowId table = memory->open(desktop::MemoryWindow{});
  const std::string label = "hud-00000000000000aa";
  {
    auto hud = hud::lock_hud(*app);
    hud::Overlay overlay;
    overlay.file_label = "Winamax/me/a.txt";
    overlay.table_window = table;
    hud->overlays[label] = overlay;
  }
  EXPECT_EQ(answered("hud_panels", parse(R"({"label":"hud-00000000000000aa","panels":[[1,2,3,4],[0.5,0,10,10]]})")),
            "null");
  EXPECT_EQ(hud_state().overlays[label].panels, (std::vector<hud::Panel>{{1, 2, 3, 4}, {0.5, 0, 10, 10}}));
  EXPECT_EQ(answered("hud_panels", parse(R"({"label":"hud-ffffffffffffffff","panels":[]})")), "null");
  EXPECT_EQ(answered("hud_panels", parse(R"({"label":"hud-00000000000000aa","panels":[]})")), "null");
  EXPECT_TRUE(hud_state().overlays[label].panels.empty());

  EXPECT_EQ(answered("hud_drag", parse(R"({"label":"hud-00000000000000aa","on":true})")), "null");
  EXPECT_TRUE(hud_state().overlays[label].drag);
  EXPECT_EQ(core->pending_tasks(), 0u) << "no focus moves while a drag begins";
  EXPECT_EQ(answered("hud_drag", parse(R"({"label":"hud-ffffffffffffffff","on":false})")), "null");
  EXPECT_EQ(core->pending_tasks(), 0u) << "nor for a label of no overlay";
  // A press on an overlay leaves the keyboard where it was: the table has it again (asked anew,
  // so the window manager sees the player there), any other window in front keeps it. The page
  // opens the opponent window once the drag's end is answered, so the answer waits for that: a
  // table taking the keyboard after the opponent window came up would hide it again.
  const desktop::WindowId beside = memory->open(desktop::MemoryWindow{});
  for (const desktop::WindowId front : {table, beside}) {
    memory->set_foreground(front);
    const std::size_t asked = memory->requests().size();
    const Call off = call("hud_drag", parse(R"({"label":"hud-00000000000000aa","on":false})"));
    EXPECT_TRUE(off.handled);
    EXPECT_FALSE(hud_state().overlays[label].drag);
    EXPECT_FALSE(off.answer->done) << "answered before the keyboard was handed over";
    EXPECT_EQ(core->run_pending(), 1u);
    EXPECT_TRUE(off.answer->done && off.answer->ok) << off.answer->text;
    EXPECT_EQ(off.answer->text, "null");
    EXPECT_EQ(memory->foreground(), front) << "the keyboard stays with the window in front";
    const auto requests = memory->requests();
    const bool focused =
        std::ranges::any_of(requests.begin() + static_cast<std::ptrdiff_t>(asked), requests.end(),
                            [](const auto& r) { return r.kind == desktop::MemoryRequest::Kind::focus; });
    EXPECT_EQ(focused, front == table);
  }

  hud::lock_hud(*app)->marked = {"h1"};
  EXPECT_EQ(answered("hud_data", parse(R"({"label":"hud-ffffffffffffffff"})")),
            R"({"active":false,"cards_at":null,"huds":null,"layout":null,"marked":["h1"],"spill":0.25,"table":null})");
  restore_empty_desktop();
}

TEST_F(Dispatcher, OpenOpponentRunsAsATask) {
  auto memory = std::make_shared<desktop::MemoryDesktop>();
  tiles::set_desktop_maker([memory]() -> Result<std::shared_ptr<desktop::Desktop>> { return memory; });
  const Call missing = call("open_opponent", parse(R"({"targets":1})"));
  EXPECT_TRUE(missing.handled);
  EXPECT_FALSE(missing.answer->done) << "the task decodes its arguments";
  const Call c = call("open_opponent", parse(R"({"target":{"label":"Bob","site":"Winamax"}})"));
  EXPECT_TRUE(c.handled);
  EXPECT_FALSE(c.answer->done);
  EXPECT_EQ(core->pending_tasks(), 2u);
  EXPECT_EQ(core->run_pending(), 2u);
  EXPECT_EQ(missing.answer->text,
            Json("invalid args `target` for command `open_opponent`: command open_opponent missing required key target")
                .dump());
  EXPECT_TRUE(c.answer->done && c.answer->ok);
  EXPECT_EQ(c.answer->text, "null");
  ASSERT_NE(core->window("opponent"), nullptr);
  EXPECT_EQ(core->window("opponent")->title, "Bob \u00b7 Winamax");
  EXPECT_EQ(answered("opponent_target"), R"({"label":"Bob","site":"Winamax"})");
  restore_empty_desktop();
}

TEST_F(Dispatcher, UpdatePendingNeverChangesTheSlot) {
  (void)updates::take_pending();
  EXPECT_EQ(answered("update_pending"), "null");
  (void)updates::store_pending({"1.2.0", "", *MemoryFile::from(std::vector<std::uint8_t>(1000))});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(answered("update_pending"), R"({"version":"1.2.0","notes":"","bytes":1000})");
  }
  (void)updates::store_pending({"1.3.0", "Notes \"quoted\"\nline", *MemoryFile::from(std::vector<std::uint8_t>(7))});
  EXPECT_EQ(answered("update_pending"), R"({"version":"1.3.0","notes":"Notes \"quoted\"\nline","bytes":7})");
  (void)updates::take_pending();
  EXPECT_EQ(answered("update_pending"), "null");
}

TEST_F(Dispatcher, InstallAndRestartRunsAsATaskAndAnswersItsError) {
  (void)updates::take_pending();
  ::testing::internal::CaptureStderr();
  const Call c = call("update_install_and_restart");
  EXPECT_TRUE(c.handled);
  EXPECT_FALSE(c.answer->done);  // nothing on the event-loop thread
  ASSERT_EQ(core->pending_tasks(), 1u);
  core->run_pending();
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(c.answer->done);
  EXPECT_FALSE(c.answer->ok);
  EXPECT_EQ(c.answer->text, R"("no update is ready")");
  EXPECT_FALSE(core->exit_code());
}

class ProxyCommands : public Dispatcher {
 protected:
  ProxyCommands() { selv_test::set_env("SELVANITE_API", service.base_url().c_str()); }
  fixtures::FakeWebService service;
};

TEST_F(ProxyCommands, RunAsTasksAndAnswerFromThere) {
  fixtures::ScriptedAnswer not_found;
  not_found.status = 404;
  not_found.body = R"({"error":"no such hand"})";
  service.script({not_found});
  sync::lock_shared(*app)->token = "stored";

  const Call fetch = call("api_fetch", parse(R"({"method":"GET","path":"/api/stats/hand/parsed/7","body":null})"));
  EXPECT_TRUE(fetch.handled);
  EXPECT_FALSE(fetch.answer->done);  // the dispatcher returns before the request is made
  EXPECT_EQ(core->pending_tasks(), 1u);
  EXPECT_TRUE(service.requests().empty());
  // The request goes out; a task of its own answers.
  ASSERT_TRUE(core->run_until([&] { return fetch.answer->done; }, std::chrono::seconds(30)));
  EXPECT_TRUE(fetch.answer->ok);
  EXPECT_EQ(fetch.answer->text,
            R"({"status":404,"content_type":"application/json","body":"{\"error\":\"no such hand\"}"})");
  const auto received = service.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].header("authorization"), "Bearer stored");

  const Call upload = call("api_upload", shell::RawBody{'a', 0, 'b'},
                           {{"x-method", "POST"},
                            {"x-path", "/api/user-hand-import"},
                            {"content-type", "application/octet-stream"},
                            {"x-token", "page"}});
  ASSERT_TRUE(core->run_until([&] { return upload.answer->done; }, std::chrono::seconds(30)));
  EXPECT_TRUE(upload.answer->ok) << upload.answer->text;
  const auto uploaded = service.requests().back();
  EXPECT_EQ(uploaded.body, std::string("a\0b", 3));
  EXPECT_EQ(uploaded.header("authorization"), "Bearer page");
  EXPECT_EQ(uploaded.header("content-type"), "application/octet-stream");
}

TEST_F(ProxyCommands, RejectionsComeFromTheTask) {
  struct Case {
    const char* name;
    shell::CommandBody body;
    std::map<std::string, std::string> headers;
    std::string text;
  };
  const Case cases[] = {
      {"api_fetch",
       parse(R"({"method":"GET"})"),
       {},
       "invalid args `path` for command `api_fetch`: command api_fetch missing required key path"},
      {"api_fetch",
       parse(R"({"method":"GET","path":"/api/feedback","body":{}})"),
       {},
       "invalid args `body` for command `api_fetch`: invalid type: map, expected a string"},
      {"api_fetch",
       shell::RawBody{},
       {},
       "invalid args `method` for command `api_fetch`: command api_fetch expected a value for key method but the "
       "IPC call used a bytes payload"},
      {"api_fetch", parse(R"({"method":"GET","path":"/api/admin"})"), {}, "/api/admin: not a route Selvanite reads"},
      {"api_fetch", parse(R"({"method":"PATCH","path":"/api/feedback"})"), {}, "PATCH /api/feedback: method not sent"},
      {"api_upload", parse(R"({"method":"GET"})"), {}, "api_upload: a raw body is expected"},
      {"api_upload",
       shell::RawBody{},
       {{"x-method", "POST"}},
       "api_upload: x-method, x-path and content-type are expected"},
  };
  for (const auto& c : cases) {
    const Call got = call(c.name, c.body, c.headers);
    EXPECT_TRUE(got.handled);
    EXPECT_FALSE(got.answer->done);
    core->run_pending();
    ASSERT_TRUE(got.answer->done) << c.text;
    EXPECT_FALSE(got.answer->ok);
    EXPECT_EQ(got.answer->text, Json(c.text).dump());
  }
  EXPECT_TRUE(service.requests().empty());
}
