#include "shell/command.h"

#include <mutex>

#include "base/json_writer.h"

namespace shell {

std::string Reply::whole() && {
  if (!apart) return std::move(json);
  std::string out = std::move(json);
  // The head is an object: its closing brace gives way to the member.
  while (!out.empty() && out.back() != '}') out.pop_back();
  if (out.empty()) out = "{}";
  out.pop_back();
  if (out.size() > 1) out.push_back(',');
  selvanite::json_writer::append_string(out, apart->member);
  out.push_back(':');
  selvanite::json_writer::append_string(out, apart->text);
  out.push_back('}');
  return out;
}

struct Responder::Channel {
  std::mutex mutex;
  ReplySink sink;
  bool done = false;

  void finish(Reply reply) {
    ReplySink taken;
    {
      const std::lock_guard lock(mutex);
      if (done) return;
      done = true;
      taken = std::move(sink);
    }
    if (taken) taken(std::move(reply));
  }
  void finish(bool ok, std::string text) { finish(Reply{ok, std::move(text), std::nullopt}); }
};

Responder::Responder(Sink sink) : m_channel(std::make_shared<Channel>()) {
  m_channel->sink = [sink = std::move(sink)](Reply reply) {
    const bool ok = reply.ok;
    if (sink) sink(ok, std::move(reply).whole());
  };
}

Responder::Responder(ReplySink sink) : m_channel(std::make_shared<Channel>()) { m_channel->sink = std::move(sink); }

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (m_channel) m_channel->finish(false, Json("command ended without an answer").dump());
    m_channel = std::move(other.m_channel);
  }
  return *this;
}

Responder::~Responder() {
  if (m_channel) m_channel->finish(false, Json("command ended without an answer").dump());
}

void Responder::answer_text(std::string json_text) {
  if (m_channel) m_channel->finish(true, std::move(json_text));
}

void Responder::answer(const Json& value) { answer_text(value.dump()); }

void Responder::answer_with_text(std::string head, std::string member, std::string text) {
  if (m_channel) m_channel->finish(Reply{true, std::move(head), Reply::Text{std::move(member), std::move(text)}});
}

void Responder::reject(const Json& value) {
  if (m_channel) m_channel->finish(false, value.dump());
}

bool Responder::pending() const {
  if (!m_channel) return false;
  const std::lock_guard lock(m_channel->mutex);
  return !m_channel->done;
}

}  // namespace shell
