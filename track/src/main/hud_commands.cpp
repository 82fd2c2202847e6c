#include "main/hud_commands.h"

#include <exception>
#include <memory>

#include "hud/layout_commands.h"
#include "hud/opponent_window.h"
#include "hud/overlay_marks.h"
#include "hud/payload.h"
#include "main/arguments.h"
#include "tiles/thread_desktop.h"

namespace selvanite::app::hud_commands {
namespace {

using shell::CommandRequest;

void answer_null(CommandRequest& r) { r.responder.answer_text("null"); }

// Rejects with the argument error and reports whether it did.
template <class T>
bool rejected(CommandRequest& r, const Result<T>& decoded) {
  if (decoded) return false;
  r.responder.reject(decoded.error().text);
  return true;
}

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void hud_defs(CommandRequest& r) {
  auto huds = Arguments(r.name, r.body).value("huds");
  if (rejected(r, huds)) return;
  hud::hud_defs(r.app, std::move(*huds));
  answer_null(r);
}

void hud_layout(CommandRequest& r) {
  auto layout = Arguments(r.name, r.body).value("layout");
  if (rejected(r, layout)) return;
  hud::hud_layout(r.app, std::move(*layout));
  answer_null(r);
}

void hud_rows(CommandRequest& r) {
  auto rows = Arguments(r.name, r.body).rows("rows");
  if (rejected(r, rows)) return;
  hud::hud_rows(r.app, *rows);
  answer_null(r);
}

void hud_move(CommandRequest& r) {
  const Arguments args(r.name, r.body);
  auto key = args.text("key");
  if (rejected(r, key)) return;
  auto index = args.count("index");
  if (rejected(r, index)) return;
  auto x = args.number("x");
  if (rejected(r, x)) return;
  auto y = args.number("y");
  if (rejected(r, y)) return;
  hud::hud_move(r.app, *key, *index, *x, *y);
  answer_null(r);
}

void hud_data(CommandRequest& r) {
  auto label = Arguments(r.name, r.body).text("label");
  if (rejected(r, label)) return;
  r.responder.answer_text(json_text(hud::hud_payload(r.app, *label)));
}

void hud_panels(CommandRequest& r) {
  const Arguments args(r.name, r.body);
  auto label = args.text("label");
  if (rejected(r, label)) return;
  auto panels = args.panels("panels");
  if (rejected(r, panels)) return;
  hud::hud_panels(r.app, *label, std::move(*panels));
  answer_null(r);
}

void hud_drag(CommandRequest& r) {
  const Arguments args(r.name, r.body);
  auto label = args.text("label");
  if (rejected(r, label)) return;
  auto on = args.flag("on");
  if (rejected(r, on)) return;
  hud::hud_drag(r.app, *label, *on);
  answer_null(r);
}

void hud_mark(CommandRequest& r) {
  const Arguments args(r.name, r.body);
  auto label = args.text("label");
  if (rejected(r, label)) return;
  auto hand = args.text("handId");
  if (rejected(r, hand)) return;
  hud::hud_mark(r.app, *label, std::move(*hand));
  answer_null(r);
}

void open_opponent(CommandRequest& r) {
  const shell::AppHandle app = r.app;
  auto call = std::make_shared<CommandRequest>(std::move(r));
  // Building a window waits on the event loop: the work runs as a task.
  app.spawn_task([call] {
    try {
      auto target = Arguments(call->name, call->body).value("target");
      if (rejected(*call, target)) return;
      auto desktop = tiles::thread_desktop();
      hud::open_opponent(call->app, *target, desktop ? *desktop : nullptr);
      answer_null(*call);
    } catch (const std::exception& error) {
      call->responder.reject(std::string("the command's task failed: ") + error.what());
    } catch (...) {
      call->responder.reject("the command's task failed");
    }
  });
}

}  // namespace selvanite::app::hud_commands
