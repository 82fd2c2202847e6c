#include "saved_oracle.h"

#include <nlohmann/json.hpp>

#include "base/text.h"

namespace selvanite::testing {
namespace {

using Json = nlohmann::json;
using sync::FileStamp;
using sync::Saved;

// Event handler of the JSON reader that builds a Saved on the fly and stops at the first thing
// that does not fit, so nothing is held twice and duplicate members are seen.
class SavedReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  [[nodiscard]] bool complete() const { return m_complete; }
  [[nodiscard]] Saved take() { return std::move(m_saved); }

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  bool number_integer(number_integer_t) { return scalar(); }  // has a sign
  bool number_float(number_float_t, const string_t&) { return scalar(); }
  bool binary(binary_t&) { return false; }

  bool number_unsigned(number_unsigned_t value) {
    const Role r = role();
    if (r != Role::StampNumber) return scalar_of(r);
    Frame& stamp = m_frames.back();
    if (stamp.count >= 2) return false;
    stamp.numbers[stamp.count++] = value;
    return true;
  }

  bool string(string_t& value) {
    const Role r = role();
    if (r != Role::CustomItem) return scalar_of(r);
    m_saved.custom.push_back(std::move(value));
    return true;
  }

  bool start_object(std::size_t) {
    switch (role()) {
      case Role::Top: return push(Kind::TopObject);
      case Role::Sent: return push(Kind::SentMap);
      case Role::Skipped: return push(Kind::Skip);
      default: return false;
    }
  }

  bool start_array(std::size_t) {
    switch (role()) {
      case Role::Top: return push(Kind::TopArray);
      case Role::Custom: return push(Kind::CustomList);
      case Role::StampValue: return push(Kind::Stamp);
      case Role::Skipped: return push(Kind::Skip);
      default: return false;
    }
  }

  bool key(string_t& name) {
    Frame& top = m_frames.back();
    if (top.kind == Kind::SentMap) {
      m_key = std::move(name);
      return true;
    }
    if (top.kind != Kind::TopObject) return true;  // a skipped object
    if (name == "custom") {
      if (m_seen_custom) return false;
      m_seen_custom = true;
      top.member = Role::Custom;
    } else if (name == "sent") {
      if (m_seen_sent) return false;
      m_seen_sent = true;
      top.member = Role::Sent;
    } else {
      top.member = Role::Skipped;
    }
    return true;
  }

  bool end_object() {
    if (m_frames.back().kind == Kind::TopObject && !(m_seen_custom && m_seen_sent)) return false;
    return pop();
  }

  bool end_array() {
    Frame& top = m_frames.back();
    if (top.kind == Kind::TopArray && top.count != 2) return false;
    if (top.kind == Kind::Stamp) {
      if (top.count != 2) return false;
      m_saved.sent.insert_or_assign(std::move(m_key), FileStamp{top.numbers[0], top.numbers[1]});
    }
    return pop();
  }

  bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

 private:
  // What the next value stands for.
  enum class Role { Top, Custom, Sent, Skipped, CustomItem, StampValue, StampNumber, TooMany };
  enum class Kind { TopObject, TopArray, CustomList, SentMap, Stamp, Skip };

  struct Frame {
    Kind kind;
    Role member = Role::Skipped;  // TopObject: the member whose value comes next
    std::size_t count = 0;        // TopArray: elements seen; Stamp: numbers seen
    std::uint64_t numbers[2] = {0, 0};
  };

  // The role of the value that begins now; advances the top-level array's position.
  Role role() {
    if (m_frames.empty()) return m_complete ? Role::TooMany : Role::Top;
    Frame& top = m_frames.back();
    switch (top.kind) {
      case Kind::TopObject: return top.member;
      case Kind::TopArray: {
        const std::size_t index = top.count++;
        return index == 0 ? Role::Custom : index == 1 ? Role::Sent : Role::TooMany;
      }
      case Kind::CustomList: return Role::CustomItem;
      case Kind::SentMap: return Role::StampValue;
      case Kind::Stamp: return Role::StampNumber;
      case Kind::Skip: return Role::Skipped;
    }
    return Role::TooMany;
  }

  bool scalar() { return scalar_of(role()); }
  static bool scalar_of(Role r) { return r == Role::Skipped; }

  bool push(Kind kind) {
    m_frames.push_back(Frame{kind});
    return true;
  }

  bool pop() {
    m_frames.pop_back();
    if (m_frames.empty()) m_complete = true;
    return true;
  }

  Saved m_saved;
  std::vector<Frame> m_frames;
  std::string m_key;
  bool m_seen_custom = false;
  bool m_seen_sent = false;
  bool m_complete = false;
};

}  // namespace

std::optional<Saved> library_reading(std::string_view bytes) {
  // The library takes a raw NUL for the end of its input; in JSON it is never valid (inside a string
  // it must be escaped, outside it is no whitespace).
  if (bytes.starts_with("\xEF\xBB\xBF") || !text::is_utf8(bytes) || bytes.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  SavedReader reader;
  bool parsed = false;
  try {
    parsed = Json::sax_parse(bytes, &reader, Json::input_format_t::json, true, false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!parsed || !reader.complete()) return std::nullopt;
  return reader.take();
}

}  // namespace selvanite::testing
