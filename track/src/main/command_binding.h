#pragma once
// A command bound to the function that does its work: its arguments by key and kind next to the
// function, e.g. `bound<hud::hud_drag, text<"label">, flag<"on">>`. The arguments are read in
// order by the dispatcher's rules (the first that fails rejects the call with its argument error
// and nothing runs); the function gets the app and the values, and its result is the answer:
// nothing is null, a text is sent as it is, JSON as its text, a refusal as its error text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "main/arguments.h"
#include "shell/app.h"
#include "shell/command.h"

namespace selvanite::app::binding {

using shell::CommandRequest;
using Handler = void (*)(CommandRequest&);

// An argument's key, written where the command is bound.
template <std::size_t N>
struct Key {
  // Implicit, so that a key is written as the string it is.
  constexpr Key(const char (&key)[N]) { std::copy_n(key, N, name); }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] constexpr std::string_view view() const { return {name, N - 1}; }
  char name[N];
};

// An argument of one kind: the value type its function gets and how the call's arguments give it.
template <class T, Result<T> (Arguments::*Read)(std::string_view) const, Key K>
struct Argument {
  using type = T;
  static Result<T> read(const Arguments& arguments) { return (arguments.*Read)(K.view()); }
};

template <Key K>
using text = Argument<std::string, &Arguments::text, K>;
template <Key K>
using optional_text = Argument<std::optional<std::string>, &Arguments::optional_text, K>;
template <Key K>
using flag = Argument<bool, &Arguments::flag, K>;
template <Key K>
using count = Argument<std::uint32_t, &Arguments::count, K>;
template <Key K>
using number = Argument<double, &Arguments::number, K>;
template <Key K>
using rows = Argument<Rows, &Arguments::rows, K>;
template <Key K>
using value = Argument<nlohmann::json, &Arguments::value, K>;
template <Key K>
using panels = Argument<std::vector<std::array<double, 4>>, &Arguments::panels, K>;
template <Key K>
using texts_by_name = Argument<std::map<std::string, std::string>, &Arguments::texts_by_name, K>;

[[nodiscard]] inline std::string json_text(const nlohmann::json& value) {
  // Window titles and names were made valid UTF-8 where they came in; replace rather than throw all the same.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline void answer(CommandRequest& r) { r.responder.answer_text("null"); }
inline void answer(CommandRequest& r, std::string text) { r.responder.answer_text(std::move(text)); }
inline void answer(CommandRequest& r, const nlohmann::json& value) { r.responder.answer_text(json_text(value)); }

template <class T>
void answer(CommandRequest& r, Result<T> result) {
  if (!result) {
    r.responder.reject(result.error().text);
  } else if constexpr (std::is_void_v<T>) {
    answer(r);
  } else {
    answer(r, std::move(*result));
  }
}

namespace detail {

template <class Arg>
bool read_into(CommandRequest& r, const Arguments& arguments, std::optional<typename Arg::type>& slot) {
  auto read = Arg::read(arguments);
  if (!read) {
    r.responder.reject(read.error().text);
    return false;
  }
  slot.emplace(std::move(*read));
  return true;
}

// The call's arguments read in order; none when one failed and the call was rejected.
template <class... Args>
std::optional<std::tuple<typename Args::type...>> read_arguments(CommandRequest& r) {
  const Arguments arguments(r.name, r.body);
  std::tuple<std::optional<typename Args::type>...> values;
  const bool read = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (read_into<Args>(r, arguments, std::get<I>(values)) && ...);
  }
  (std::index_sequence_for<Args...>{});
  if (!read) return std::nullopt;
  return std::apply([](auto&... value) { return std::tuple<typename Args::type...>(std::move(*value)...); }, values);
}

}  // namespace detail

// The handler of a command whose work is Call(app, arguments...).
template <auto Call, class... Args>
void bound(CommandRequest& r) {
  auto values = detail::read_arguments<Args...>(r);
  if (!values) return;
  std::apply(
      [&](auto&... value) {
        if constexpr (std::is_void_v<decltype(Call(r.app, std::move(value)...))>) {
          Call(r.app, std::move(value)...);
          answer(r);
        } else {
          answer(r, Call(r.app, std::move(value)...));
        }
      },
      *values);
}

// The handler of a command whose work answers by itself, maybe later and from another thread:
// Call(app, arguments..., responder).
template <auto Call, class... Args>
void answered_by_work(CommandRequest& r) {
  auto values = detail::read_arguments<Args...>(r);
  if (!values) return;
  std::apply([&](auto&... value) { Call(r.app, std::move(value)..., std::move(r.responder)); }, *values);
}

// Runs the handler as a task on the shell's pool, which answers; a failure that escapes it is
// answered as the task's failure.
template <Handler Run>
void in_task(CommandRequest& r) {
  const shell::AppHandle app = r.app;
  auto call = std::make_shared<CommandRequest>(std::move(r));
  app.spawn_task([call] {
    try {
      Run(*call);
    } catch (const std::exception& error) {
      call->responder.reject(std::string("the command's task failed: ") + error.what());
    } catch (...) {
      call->responder.reject("the command's task failed");
    }
  });
}

}  // namespace selvanite::app::binding
