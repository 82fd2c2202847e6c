#pragma once
// One command call of a page, as the shell hands it to the program's dispatcher.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "shell/app.h"

namespace shell {

using RawBody = std::vector<std::uint8_t>;
// The arguments: a JSON value (normally an object of named arguments) or a raw byte body.
using CommandBody = std::variant<Json, RawBody>;

// The one-shot answer channel of a call. Thread-safe; the first answer wins and later ones are
// ignored. A responder dropped without an answer rejects the call so no page waits forever.
class Responder {
 public:
  using Sink = std::function<void(bool ok, std::string json_text)>;

  Responder() = default;
  explicit Responder(Sink sink);
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  // Answers with a JSON value (given as its text, or as a value).
  void answer_text(std::string json_text);
  void answer(const Json& value);
  // Rejects with a JSON value; the program rejects only with strings.
  void reject(const Json& value);
  void reject(std::string_view text) { reject(Json(std::string(text))); }
  void reject(const std::string& text) { reject(std::string_view(text)); }
  void reject(const char* text) { reject(std::string_view(text)); }

  [[nodiscard]] bool pending() const;

 private:
  struct Channel;
  std::shared_ptr<Channel> m_channel;
};

struct CommandRequest {
  std::string name;
  CommandBody body;
  std::map<std::string, std::string> headers;  // header names in lower case
  std::string window_label;
  AppHandle app;
  Responder responder;
};

// Returns true when it handled the name (the call is answered or handed on); false leaves the
// responder untouched and the shell rejects with "Command NAME not found".
using InvokeHandler = std::function<bool(CommandRequest& request)>;

}  // namespace shell
