#include "shell/command.h"

#include <mutex>

namespace shell {

struct Responder::Channel {
  std::mutex mutex;
  Sink sink;
  bool done = false;

  void finish(bool ok, std::string text) {
    Sink taken;
    {
      const std::lock_guard lock(mutex);
      if (done) return;
      done = true;
      taken = std::move(sink);
    }
    if (taken) taken(ok, std::move(text));
  }
};

Responder::Responder(Sink sink) : m_channel(std::make_shared<Channel>()) {
  m_channel->sink = std::move(sink);
}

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

void Responder::reject(const Json& value) {
  if (m_channel) m_channel->finish(false, value.dump());
}

bool Responder::pending() const {
  if (!m_channel) return false;
  const std::lock_guard lock(m_channel->mutex);
  return !m_channel->done;
}

}  // namespace shell
