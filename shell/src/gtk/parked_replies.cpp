#include "gtk/parked_replies.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "base/json_writer.h"
#include "gtk/page_request.h"

namespace shell::gtk {
namespace {

selvanite::Result<std::string> random_name() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return selvanite::fail(std::string("the system's random source failed: ") +
                             std::generic_category().message(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string name;
  for (const std::uint8_t byte : bytes) {
    name.push_back(digits[byte >> 4]);
    name.push_back(digits[byte & 0xf]);
  }
  return name;
}

std::string note_field(std::string_view name, std::string_view text) {
  std::string out = ",";
  selvanite::json_writer::append_string(out, name);
  out.push_back(':');
  selvanite::json_writer::append_string(out, text);
  return out;
}

}  // namespace

// A second past the minute: the text has then waited longer than kept_for.
ParkedReplies::Clock::time_point ParkedReplies::due(Clock::time_point at) {
  return at + kept_for + std::chrono::seconds(1);
}

void ParkedReplies::take_expired(Clock::time_point now, Map& expired) {
  for (auto it = m_parked.begin(); it != m_parked.end();) {
    if (now - it->second.at > kept_for) {
      expired.insert(m_parked.extract(it++));
    } else {
      ++it;
    }
  }
}

selvanite::Result<std::string> ParkedReplies::park(std::string text, const void* view, Clock::time_point now) {
  auto name = random_name();
  if (!name) return name;
  Map expired;  // freed after the lock is let go
  bool ask = false;
  {
    const std::lock_guard lock(m_mutex);
    take_expired(now, expired);
    m_parked.emplace(*name, Parked{std::move(text), view, now});
    ask = !m_timer_asked && m_timer;
    m_timer_asked = m_timer_asked || ask;
  }
  if (ask) m_timer(due(now));
  return name;
}

void ParkedReplies::drop_expired(Clock::time_point now) {
  Map expired;  // freed after the lock is let go
  std::optional<Clock::time_point> next;
  {
    const std::lock_guard lock(m_mutex);
    take_expired(now, expired);
    m_timer_asked = false;
    if (m_parked.empty() || !m_timer) return;
    Clock::time_point oldest = Clock::time_point::max();
    for (const auto& [name, parked] : m_parked) oldest = std::min(oldest, parked.at);
    next = due(oldest);
    m_timer_asked = true;
  }
  m_timer(*next);
}

std::optional<std::string> ParkedReplies::take(std::string_view name, const void* view) {
  return take_slice(name, view, 0, std::string::npos);
}

std::optional<std::string> ParkedReplies::take_slice(std::string_view name, const void* view, std::size_t from,
                                                     std::size_t max, Clock::time_point now) {
  std::string done;  // a text read to its end, freed after the lock is let go
  const std::lock_guard lock(m_mutex);
  const auto found = m_parked.find(name);
  if (found == m_parked.end() || found->second.view != view) return std::nullopt;
  std::string& text = found->second.text;
  if (from > text.size()) return std::nullopt;
  const std::size_t length = std::min(max, text.size() - from);
  if (length < max) {
    done = std::move(text);
    m_parked.erase(found);
    if (from == 0) return done;  // the whole text, handed over without a copy
    return done.substr(from, length);
  }
  found->second.at = now;
  return text.substr(from, length);
}

std::size_t ParkedReplies::size() const {
  const std::lock_guard lock(m_mutex);
  return m_parked.size();
}

std::string deliverable(ParkedReplies& parked, const void* view, Reply reply) {
  if (reply.apart && reply.json.size() + reply.apart->text.size() >= ParkedReplies::threshold) {
    const std::string member = reply.apart->member;
    if (auto name = parked.park(std::move(reply.apart->text), view)) {
      std::string note = R"({"parked":)";
      selvanite::json_writer::append_string(note, *name);
      note += note_field("member", member);
      note += R"(,"ok":true,"value":)";
      note += reply.json;
      note.push_back('}');
      return note;
    } else {
      reply = Reply{false, Json(name.error().text).dump(), std::nullopt};
    }
  }
  const bool ok = reply.ok;
  std::string envelope = reply_envelope(ok, std::move(reply).whole());
  if (envelope.size() < ParkedReplies::threshold) return envelope;
  auto name = parked.park(std::move(envelope), view);
  if (!name) return reply_envelope(false, Json(name.error().text).dump());
  std::string note = R"({"parked":)";
  selvanite::json_writer::append_string(note, *name);
  note.push_back('}');
  return note;
}

}  // namespace shell::gtk
