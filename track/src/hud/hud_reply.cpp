#include "hud/hud_reply.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace selvanite::hud {
namespace {

// What a built value costs in memory, roughly: the value itself, a container's own record, a
// member's node and key, a text's characters. Enough to keep a reply of empty arrays or objects
// (a few bytes of text for tens of bytes of tree) from growing far past its size.
constexpr std::size_t value_cost = sizeof(Json);
constexpr std::size_t container_cost = 48;
constexpr std::size_t member_cost = 64;
constexpr std::size_t text_cost = 32;

std::string without_exception_tag(std::string text) {
  // nlohmann's texts begin "[json.exception.parse_error.101] ".
  if (text.starts_with("[json.exception.")) {
    if (const auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

// Reads the answer event by event. Depth 1 is inside the top-level value, depth 2 inside its
// "tables" array; each object element there is built on its own and kept when it answers a
// label still unanswered. Containers are tracked on a heap stack, never by recursion.
class TablesReader : public nlohmann::json_sax<Json> {
 public:
  TablesReader(const std::vector<std::string>& labels, std::size_t tree_bytes)
      : m_labels(labels), m_tree_bytes(tree_bytes) {}

  bool null() override { return value(Json(nullptr), 0); }
  bool boolean(bool flag) override { return value(Json(flag), 0); }
  bool number_integer(number_integer_t number) override { return value(Json(number), 0); }
  bool number_unsigned(number_unsigned_t number) override { return value(Json(number), 0); }
  bool number_float(number_float_t number, const string_t& /*text*/) override { return value(Json(number), 0); }
  bool string(string_t& text) override {
    const std::size_t cost = text_cost + text.size();
    return value(Json(std::move(text)), cost);
  }
  bool binary(binary_t& /*bytes*/) override { return true; }  // JSON text holds none

  bool start_object(std::size_t /*elements*/) override { return open(Json::object()); }
  bool start_array(std::size_t /*elements*/) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (m_depth == 1) {
      // A later "tables" member replaces an earlier one, as it would in a parsed document.
      m_tables_next = name == "tables";
      if (m_tables_next) forget_found();
    }
    if (!m_stack.empty()) {
      if (!charge(member_cost + name.size())) return false;
      m_key = std::move(name);
    }
    return true;
  }

  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) override {
    m_error = without_exception_tag(error.what());
    return false;
  }

  [[nodiscard]] std::optional<std::string> error() const { return m_error; }
  [[nodiscard]] std::map<std::string, Json> take() { return std::move(m_found); }

 private:
  // A scalar: into the element being built, if any.
  bool value(Json scalar, std::size_t cost) {
    if (m_depth == 1) m_tables_next = false;
    if (m_stack.empty()) return true;
    if (!charge(value_cost + cost)) return false;
    (void)place(std::move(scalar));
    return true;
  }

  bool open(Json container) {
    const bool tables = m_depth == 1 && std::exchange(m_tables_next, false);
    if (++m_depth > max_reply_depth) return refuse("nested deeper than " + std::to_string(max_reply_depth) + " levels");
    if (tables && container.is_array()) m_in_tables = true;
    const bool element = m_in_tables && m_depth == 3 && m_stack.empty() && container.is_object();
    if (m_stack.empty() && !element) return true;
    if (!charge(value_cost + container_cost)) return false;
    if (element) {
      m_element = std::move(container);
      m_stack.push_back(&m_element);
    } else {
      m_stack.push_back(place(std::move(container)));
    }
    return true;
  }

  bool close() {
    --m_depth;
    if (!m_stack.empty()) {
      m_stack.pop_back();
      if (m_stack.empty()) keep_or_drop();
    } else if (m_in_tables && m_depth == 1) {
      m_in_tables = false;
    }
    return true;
  }

  // Into the innermost container being built; the value's place there.
  Json* place(Json built) {
    Json& parent = *m_stack.back();
    if (parent.is_array()) {
      parent.push_back(std::move(built));
      return &parent.back();
    }
    Json& slot = parent[m_key];
    slot = std::move(built);
    return &slot;
  }

  void keep_or_drop() {
    const auto path = m_element.find("path");
    if (path != m_element.end() && path->is_string()) {
      const std::string& label = path->get_ref<const std::string&>();
      if (std::ranges::find(m_labels, label) != m_labels.end() && !m_found.contains(label)) {
        m_kept += m_building;
        m_building = 0;
        m_found.emplace(label, std::move(m_element));
        m_element = Json();
        return;
      }
    }
    m_building = 0;
    m_element = Json();
  }

  void forget_found() {
    m_found.clear();
    m_kept = 0;
  }

  bool charge(std::size_t bytes) {
    m_building += bytes;
    if (m_kept + m_building <= m_tree_bytes) return true;
    return refuse("its tables would take more than " + std::to_string(m_tree_bytes) + " bytes in memory");
  }

  bool refuse(std::string why) {
    m_error = "the reply is refused: " + std::move(why);
    return false;
  }

  const std::vector<std::string>& m_labels;
  std::size_t m_tree_bytes;
  int m_depth = 0;
  bool m_tables_next = false;  // the next value at depth 1 is the member "tables"
  bool m_in_tables = false;    // inside the top-level "tables" array
  Json m_element;              // the table being built
  std::vector<Json*> m_stack;  // its open containers, innermost last
  std::string m_key;           // the member whose value comes next
  std::size_t m_building = 0;  // the cost of the table being built
  std::size_t m_kept = 0;      // the cost of the tables kept
  std::map<std::string, Json> m_found;
  std::optional<std::string> m_error;
};

}  // namespace

Result<std::map<std::string, Json>> read_hud_reply(std::string_view text, const std::vector<std::string>& labels,
                                                   std::size_t tree_bytes) {
  TablesReader reader(labels, tree_bytes);
  if (!Json::sax_parse(text, &reader)) {
    return fail(reader.error().value_or("the reply could not be read"));
  }
  return reader.take();
}

}  // namespace selvanite::hud
