#include "main/arguments.h"

#include <gtest/gtest.h>

using namespace selvanite::app;
using Json = nlohmann::json;

namespace {

const shell::CommandBody raw_body = shell::RawBody{1, 2, 3};

// What a decoder gave: the value as JSON, or the error text.
struct Outcome {
  bool ok;
  Json value;
  std::string error;
};

template <class T>
Outcome outcome(const selvanite::Result<T>& result) {
  if (!result) return {false, nullptr, result.error().text};
  if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return {true, *result ? Json(**result) : Json(nullptr), ""};
  } else {
    return {true, Json(*result), ""};
  }
}

enum class Kind { text, optional_text, flag, count, number, rows, value, texts_by_name };

Outcome decode(Kind kind, const Arguments& args, std::string_view key) {
  switch (kind) {
    case Kind::text: return outcome(args.text(key));
    case Kind::optional_text: return outcome(args.optional_text(key));
    case Kind::flag: return outcome(args.flag(key));
    case Kind::count: return outcome(args.count(key));
    case Kind::number: return outcome(args.number(key));
    case Kind::rows: return outcome(args.rows(key));
    case Kind::value: return outcome(args.value(key));
    case Kind::texts_by_name: return outcome(args.texts_by_name(key));
  }
  return {};
}

struct Case {
  Kind kind;
  std::string command;
  std::string key;
  shell::CommandBody body;
  std::optional<Json> value;  // none: rejected
  std::string reason;         // after "invalid args `KEY` for command `NAME`: "
};

Json args(const char* text) { return Json::parse(text); }

}  // namespace

TEST(Arguments, EachKindDecodesOrRejectsWithItsText) {
  const Case cases[] = {
      // text
      {Kind::text, "add_folder", "path", args(R"({"path":"/hh"})"), Json("/hh"), ""},
      {Kind::text, "add_folder", "path", args(R"({"path":"/hh","other":1})"), Json("/hh"), ""},
      {Kind::text, "add_folder", "path", args(R"({})"), std::nullopt, "command add_folder missing required key path"},
      {Kind::text, "add_folder", "path", args(R"({"Path":"/hh"})"), std::nullopt,
       "command add_folder missing required key path"},
      {Kind::text, "add_folder", "path", args(R"(["/hh"])"), std::nullopt,
       "command add_folder missing required key path"},
      {Kind::text, "add_folder", "path", args("null"), std::nullopt, "command add_folder missing required key path"},
      {Kind::text, "add_folder", "path", args(R"({"path":null})"), std::nullopt,
       "invalid type: null, expected a string"},
      {Kind::text, "add_folder", "path", args(R"({"path":7})"), std::nullopt,
       "invalid type: integer `7`, expected a string"},
      {Kind::text, "notify", "body", raw_body, std::nullopt,
       "command notify expected a value for key body but the IPC call used a bytes payload"},
      // optional text
      {Kind::optional_text, "set_session", "token", args(R"({"token":"t"})"), Json("t"), ""},
      {Kind::optional_text, "set_session", "token", args(R"({"token":""})"), Json(""), ""},
      {Kind::optional_text, "set_session", "token", args(R"({"token":null})"), Json(nullptr), ""},
      {Kind::optional_text, "set_session", "token", args(R"({})"), Json(nullptr), ""},
      {Kind::optional_text, "set_session", "token", args(R"([1])"), Json(nullptr), ""},
      {Kind::optional_text, "set_session", "token", args(R"({"token":5})"), std::nullopt,
       "invalid type: integer `5`, expected a string"},
      {Kind::optional_text, "set_session", "token", args(R"({"token":{}})"), std::nullopt,
       "invalid type: map, expected a string"},
      {Kind::optional_text, "set_session", "token", raw_body, std::nullopt,
       "command set_session expected a value for key token but the IPC call used a bytes payload"},
      // flag
      {Kind::flag, "set_hud", "on", args(R"({"on":true})"), Json(true), ""},
      {Kind::flag, "set_hud", "on", args(R"({"on":false,"x":[]})"), Json(false), ""},
      {Kind::flag, "set_hud", "on", args(R"({})"), std::nullopt, "command set_hud missing required key on"},
      {Kind::flag, "set_hud", "on", args(R"({"on":"true"})"), std::nullopt,
       "invalid type: string \"true\", expected a boolean"},
      {Kind::flag, "set_hud", "on", args(R"({"on":1})"), std::nullopt, "invalid type: integer `1`, expected a boolean"},
      // count
      {Kind::count, "hud_move", "index", args(R"({"index":0})"), Json(0), ""},
      {Kind::count, "hud_move", "index", args(R"({"index":4294967295})"), Json(4294967295u), ""},
      {Kind::count, "hud_move", "index", args(R"({"index":4294967296})"), std::nullopt,
       "invalid value: integer `4294967296`, expected u32"},
      {Kind::count, "hud_move", "index", args(R"({"index":-1})"), std::nullopt,
       "invalid value: integer `-1`, expected u32"},
      {Kind::count, "hud_move", "index", args(R"({"index":2.5})"), std::nullopt,
       "invalid type: floating point `2.5`, expected u32"},
      {Kind::count, "hud_move", "index", args(R"({"index":"2"})"), std::nullopt,
       "invalid type: string \"2\", expected u32"},
      // number
      {Kind::number, "hud_move", "x", args(R"({"x":5})"), Json(5.0), ""},
      {Kind::number, "hud_move", "x", args(R"({"x":-0.25})"), Json(-0.25), ""},
      {Kind::number, "hud_move", "x", args(R"({"x":1e300})"), Json(1e300), ""},
      {Kind::number, "hud_move", "x", args(R"({"x":"5"})"), std::nullopt, "invalid type: string \"5\", expected f64"},
      {Kind::number, "hud_move", "x", args(R"({"x":null})"), std::nullopt, "invalid type: null, expected f64"},
      // rows
      {Kind::rows, "hud_def_rows", "rows", args(R"({"rows":[["vpip","pfr"],[]]})"), args(R"([["vpip","pfr"],[]])"), ""},
      {Kind::rows, "hud_def_rows", "rows", args(R"({"rows":[]})"), Json::array(), ""},
      {Kind::rows, "hud_def_rows", "rows", args(R"({"rows":[["a",1]]})"), std::nullopt,
       "invalid type: integer `1`, expected a string"},
      {Kind::rows, "hud_def_rows", "rows", args(R"({"rows":["a"]})"), std::nullopt,
       "invalid type: string \"a\", expected a sequence"},
      {Kind::rows, "hud_def_rows", "rows", args(R"({"rows":{}})"), std::nullopt,
       "invalid type: map, expected a sequence"},
      {Kind::rows, "hud_def_rows", "rows", args(R"({"rows":[[null]]})"), std::nullopt,
       "invalid type: null, expected a string"},
      // JSON value
      {Kind::value, "hud_defs", "huds", args(R"({"huds":null})"), Json(nullptr), ""},
      {Kind::value, "hud_defs", "huds", args(R"({"huds":[{"id":"a"}]})"), args(R"([{"id":"a"}])"), ""},
      {Kind::value, "hud_defs", "huds", args(R"({})"), std::nullopt, "command hud_defs missing required key huds"},
      // texts by name
      {Kind::texts_by_name, "set_hotkeys", "keys", args(R"({"keys":{}})"), Json::object(), ""},
      {Kind::texts_by_name, "set_hotkeys", "keys", args(R"({"keys":{"mark":"F9","fold":""}})"),
       args(R"({"mark":"F9","fold":""})"), ""},
      {Kind::texts_by_name, "set_hotkeys", "keys", args(R"({"keys":{"mark":"F9","fold":5}})"), std::nullopt,
       "invalid type: integer `5`, expected a string"},
      {Kind::texts_by_name, "set_hotkeys", "keys", args(R"({"keys":{"mark":null}})"), std::nullopt,
       "invalid type: null, expected a string"},
      {Kind::texts_by_name, "set_hotkeys", "keys", args(R"({"keys":["F9"]})"), std::nullopt,
       "invalid type: sequence, expected a map"},
  };
  for (const auto& c : cases) {
    const Arguments arguments(c.command, c.body);
    const Outcome got = decode(c.kind, arguments, c.key);
    const std::string label =
        c.command + " " + c.key + " " + (std::holds_alternative<Json>(c.body) ? std::get<Json>(c.body).dump() : "raw");
    ASSERT_EQ(got.ok, c.value.has_value()) << label << ": " << got.error;
    if (c.value) {
      EXPECT_EQ(got.value, *c.value) << label;
    } else {
      EXPECT_EQ(got.error, "invalid args `" + c.key + "` for command `" + c.command + "`: " + c.reason) << label;
    }
  }
}
