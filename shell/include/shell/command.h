#pragma once
// One command call of a page, as the shell hands it to the program's dispatcher.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/app.h"

namespace shell {

using RawBody = std::vector<std::uint8_t>;
// The arguments: a JSON value (normally an object of named arguments) or a raw byte body.
using CommandBody = std::variant<Json, RawBody>;

// An answer as it reaches the channel: a JSON text, and for an answer given with a text member
// apart (Responder::answer_with_text) that member, whose value is the raw text, not yet escaped.
struct Reply {
  struct Text {
    std::string member;
    std::string text;  // UTF-8
  };
  bool ok = true;
  std::string json;  // the whole answer; with a text apart, the object without that member
  std::optional<Text> apart;

  // The whole answer as one JSON text (the text apart escaped into its place).
  [[nodiscard]] std::string whole() &&;
};

// The one-shot answer channel of a call. Thread-safe; the first answer wins and later ones are
// ignored. A responder dropped without an answer rejects the call so no page waits forever.
class Responder {
 public:
  using Sink = std::function<void(bool ok, std::string json_text)>;
  // A channel that can deliver a text apart from the rest (the page bridge: a large text is never
  // built into one script value on the event loop).
  using ReplySink = std::function<void(Reply reply)>;

  Responder() = default;
  explicit Responder(Sink sink);
  explicit Responder(ReplySink sink);
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  // Answers with a JSON value (given as its text, or as a value).
  void answer_text(std::string json_text);
  void answer(const Json& value);
  // Answers with the JSON object `head` (its text) plus one more member, last, whose value is the
  // string `text`: the same answer as one whole object, but a large text need not be escaped
  // into a JSON text and is handed on as it is.
  void answer_with_text(std::string head, std::string member, std::string text);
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
