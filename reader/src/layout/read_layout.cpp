// The strict reading of a layout document. Records are JSON objects (members in any order, none
// twice, unknown names skipped) or arrays of their members in declaration order; every number is
// stored as the nearest 32-bit float.
#include <array>
#include <span>
#include <utility>

#include "base/json_cursor.h"
#include "base/json_reader.h"
#include "reader/layout.h"

namespace selvanite::reader {
namespace {

using json_reader::invalid_length;
using json_reader::missing_field;

std::unexpected<Error> mismatch(JsonCursor& c, std::string_view expected) {
  return std::unexpected(c.mismatch(expected));
}

Result<float> read_f32(JsonCursor& c) {
  auto found = c.scalar("f32");
  if (!found) return std::unexpected(found.error());
  if (found->kind == JsonScalar::Kind::number) {
    const JsonNumber& n = found->number;
    switch (n.kind) {
      case JsonNumber::Kind::unsigned_integer: return static_cast<float>(n.u);
      case JsonNumber::Kind::signed_integer: return static_cast<float>(n.i);
      case JsonNumber::Kind::floating: return static_cast<float>(n.f);
    }
  }
  return std::unexpected(c.invalid_type(*found, "f32"));
}

Result<std::uint64_t> read_u64(JsonCursor& c) { return c.u64(); }

Result<bool> read_bool(JsonCursor& c) {
  auto found = c.scalar("a boolean");
  if (!found) return std::unexpected(found.error());
  if (found->kind == JsonScalar::Kind::boolean) return found->boolean;
  return std::unexpected(c.invalid_type(*found, "a boolean"));
}

Result<std::string> read_text(JsonCursor& c) { return c.text(); }

// An array of exactly N numbers.
template <std::size_t N>
Result<std::array<float, N>> read_floats(JsonCursor& c, std::string_view expected, std::string_view length_expected) {
  const auto peek = c.peek_ws();
  if (!peek) return std::unexpected(c.peek_error("EOF while parsing a value"));
  if (*peek != '[') return mismatch(c, expected);
  if (auto r = c.enter(); !r) return std::unexpected(r.error());
  c.eat();
  std::array<float, N> out{};
  bool first = true;
  for (std::size_t i = 0; i < N; ++i) {
    auto more = c.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) {
      (void)c.end_seq();
      return std::unexpected(c.error(invalid_length(i, length_expected)));
    }
    auto value = read_f32(c);
    if (!value) return std::unexpected(value.error());
    out[i] = *value;
  }
  if (auto r = c.end_seq(); !r) return std::unexpected(r.error());
  c.leave();
  return out;
}

Result<Pair> read_pair(JsonCursor& c) { return read_floats<2>(c, "an array of length 2", "an array of length 2"); }
Result<Box> read_box(JsonCursor& c) { return read_floats<4>(c, "an array of length 4", "an array of length 4"); }
Result<std::array<float, 3>> read_three(JsonCursor& c) {
  return read_floats<3>(c, "an array of length 3", "an array of length 3");
}

Result<Seat> read_seat(JsonCursor& c) {
  auto v = read_floats<4>(c, "tuple struct Seat", "tuple struct Seat with 4 elements");
  if (!v) return std::unexpected(v.error());
  return Seat{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

template <class T, Result<T> (*Read)(JsonCursor&)>
Result<std::vector<T>> read_list(JsonCursor& c) {
  std::vector<T> out;
  auto done = c.elements("a sequence", [&]() -> Result<void> {
    auto item = Read(c);
    if (!item) return std::unexpected(item.error());
    out.push_back(std::move(*item));
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

// A map from any text to a value; a key given twice keeps its later value.
template <class T, Result<T> (*Read)(JsonCursor&)>
Result<std::map<std::string, T>> read_map(JsonCursor& c) {
  std::map<std::string, T> out;
  auto done = c.members("a map", [&](std::string key) -> Result<void> {
    auto value = Read(c);
    if (!value) return std::unexpected(value.error());
    out.insert_or_assign(std::move(key), std::move(*value));
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

// Null is none; anything else must read as T.
template <class T, Result<T> (*Read)(JsonCursor&)>
Result<std::optional<T>> read_optional(JsonCursor& c) {
  if (c.peek_ws() == 'n') {
    c.eat();
    if (auto r = c.literal("ull"); !r) return std::unexpected(r.error());
    return std::optional<T>();
  }
  auto value = Read(c);
  if (!value) return std::unexpected(value.error());
  return std::optional<T>(std::move(*value));
}

std::optional<Paint> paint_named(std::string_view name) {
  if (name == "winamax") return Paint::winamax;
  if (name == "ipoker") return Paint::ipoker;
  return std::nullopt;
}

std::string unknown_paint(std::string_view name) {
  return "unknown variant `" + std::string(name) + "`, expected `winamax` or `ipoker`";
}

// "winamax" or "ipoker", or an object with one of these names as its only member, set to null.
Result<Paint> read_paint(JsonCursor& c) {
  const auto peek = c.peek_ws();
  if (!peek) return std::unexpected(c.peek_error("EOF while parsing a value"));
  if (*peek == '"') {
    auto name = c.string();
    if (!name) return std::unexpected(name.error());
    if (auto paint = paint_named(*name)) return *paint;
    return std::unexpected(c.error(unknown_paint(*name)));
  }
  if (*peek != '{') return mismatch(c, "enum Paint");
  if (auto r = c.enter(); !r) return std::unexpected(r.error());
  c.eat();
  bool first = true;
  auto key = c.next_key(first);
  if (!key) return std::unexpected(key.error());
  if (!*key) return std::unexpected(c.peek_error("expected value"));
  const auto paint = paint_named(**key);
  if (!paint) return std::unexpected(c.error(unknown_paint(**key)));
  if (auto r = c.colon(); !r) return std::unexpected(r.error());
  auto unit = c.scalar("unit");
  if (!unit) return std::unexpected(unit.error());
  if (unit->kind != JsonScalar::Kind::null) {
    return std::unexpected(c.invalid_type(*unit, "unit"));
  }
  if (c.peek_ws() != '}') return std::unexpected(c.error("expected value"));
  c.eat();
  c.leave();
  return *paint;
}

// One member of a record: its name and how its value is read into the record.
template <class T>
struct Member {
  std::string_view name;
  Result<void> (*read)(JsonCursor&, T&);
};

template <class T, auto Field, auto Read>
Result<void> put(JsonCursor& c, T& record) {
  auto value = Read(c);
  if (!value) return std::unexpected(value.error());
  record.*Field = std::move(*value);
  return {};
}

template <class T>
struct Record {
  std::string_view expected;  // "struct Board"
  // Every member must be present (object form) and given (array form); otherwise absent
  // members keep the record's defaults.
  bool whole;
  std::span<const Member<T>> members;
};

template <class T>
Result<T> read_record(JsonCursor& c, const Record<T>& record) {
  const auto peek = c.peek_ws();
  if (!peek) return std::unexpected(c.peek_error("EOF while parsing a value"));
  if (*peek != '[' && *peek != '{') return mismatch(c, record.expected);
  if (auto r = c.enter(); !r) return std::unexpected(r.error());
  c.eat();
  T value{};
  const auto count = record.members.size();
  bool first = true;

  if (*peek == '[') {
    std::size_t given = 0;
    for (; given < count; ++given) {
      auto more = c.next_element(first);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      if (auto r = record.members[given].read(c, value); !r) return std::unexpected(r.error());
    }
    if (given < count && record.whole) {
      (void)c.end_seq();
      return std::unexpected(c.error(
          invalid_length(given, std::string(record.expected) + " with " + std::to_string(count) + " elements")));
    }
    if (auto r = c.end_seq(); !r) return std::unexpected(r.error());
    c.leave();
    return value;
  }

  std::vector<bool> seen(count, false);
  for (;;) {
    auto key = c.next_key(first);
    if (!key) return std::unexpected(key.error());
    if (!*key) break;
    std::size_t index = 0;
    while (index < count && record.members[index].name != **key) ++index;
    if (index == count) {
      if (auto r = c.colon(); !r) return std::unexpected(r.error());
      if (auto r = c.skip_value(); !r) return std::unexpected(r.error());
      continue;
    }
    if (seen[index]) {
      (void)c.end_map();
      return std::unexpected(c.error("duplicate field `" + **key + "`"));
    }
    seen[index] = true;
    if (auto r = c.colon(); !r) return std::unexpected(r.error());
    if (auto r = record.members[index].read(c, value); !r) return std::unexpected(r.error());
  }
  const auto closed = c.end_map();
  if (record.whole) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!seen[i]) return std::unexpected(c.error(missing_field(record.members[i].name)));
    }
  }
  if (!closed) return std::unexpected(closed.error());
  c.leave();
  return value;
}

constexpr std::array<Member<Outline>, 8> outline_members{{
    {"x", put<Outline, &Outline::x, read_three>},
    {"y", put<Outline, &Outline::y, read_f32>},
    {"rows", put<Outline, &Outline::rows, read_pair>},
    {"cols", put<Outline, &Outline::cols, read_pair>},
    {"slack", put<Outline, &Outline::slack, read_pair>},
    {"edge", put<Outline, &Outline::edge, read_f32>},
    {"corner", put<Outline, &Outline::corner, read_box>},
    {"rank", put<Outline, &Outline::rank, read_f32>},
}};
Result<Outline> read_outline(JsonCursor& c) {
  return read_record<Outline>(c, {"struct Outline", true, outline_members});
}

constexpr std::array<Member<Board>, 4> board_members{{
    {"x", put<Board, &Board::x, read_list<float, read_f32>>},
    {"y", put<Board, &Board::y, read_f32>},
    {"size", put<Board, &Board::size, read_pair>},
    {"share", put<Board, &Board::share, read_f32>},
}};
Result<Board> read_board(JsonCursor& c) { return read_record<Board>(c, {"struct Board", true, board_members}); }

constexpr std::array<Member<Cards>, 4> cards_members{{
    {"dy", put<Cards, &Cards::dy, read_f32>},
    {"size", put<Cards, &Cards::size, read_pair>},
    {"share", put<Cards, &Cards::share, read_f32>},
    {"outline", put<Cards, &Cards::outline, read_optional<Outline, read_outline>>},
}};
Result<Cards> read_cards(JsonCursor& c) { return read_record<Cards>(c, {"struct Cards", false, cards_members}); }

constexpr std::array<Member<Keys>, 6> keys_members{{
    {"fold", put<Keys, &Keys::fold, read_pair>},
    {"call", put<Keys, &Keys::call, read_pair>},
    {"raise", put<Keys, &Keys::raise, read_pair>},
    {"sizes", put<Keys, &Keys::sizes, read_list<float, read_f32>>},
    {"sizes_y", put<Keys, &Keys::sizes_y, read_f32>},
    {"lit_x", put<Keys, &Keys::lit_x, read_pair>},
}};
Result<Keys> read_keys(JsonCursor& c) { return read_record<Keys>(c, {"struct Keys", false, keys_members}); }

constexpr std::array<Member<Layout>, 27> layout_members{{
    {"anchor", put<Layout, &Layout::anchor, read_optional<Pair, read_pair>>},
    {"paint", put<Layout, &Layout::paint, read_paint>},
    {"line", put<Layout, &Layout::line, read_pair>},
    {"bet_line", put<Layout, &Layout::bet_line, read_pair>},
    {"word_line", put<Layout, &Layout::word_line, read_pair>},
    {"action_dy", put<Layout, &Layout::action_dy, read_f32>},
    {"hero_bet", put<Layout, &Layout::hero_bet, read_bool>},
    {"history_dy", put<Layout, &Layout::history_dy, read_f32>},
    {"hero_history", put<Layout, &Layout::hero_history, read_pair>},
    {"size_at", put<Layout, &Layout::size_at, read_pair>},
    {"pot", put<Layout, &Layout::pot, read_list<Box, read_box>>},
    {"pot_word", put<Layout, &Layout::pot_word, read_text>},
    {"amount", put<Layout, &Layout::amount, read_pair>},
    {"comma", put<Layout, &Layout::comma, read_bool>},
    {"web_box", put<Layout, &Layout::web_box, read_bool>},
    {"cards", put<Layout, &Layout::cards, read_cards>},
    {"hero_cards", put<Layout, &Layout::hero_cards, read_box>},
    {"hero_share", put<Layout, &Layout::hero_share, read_f32>},
    {"dims", put<Layout, &Layout::dims, read_bool>},
    {"board", put<Layout, &Layout::board, read_board>},
    {"turn", put<Layout, &Layout::turn, read_list<Box, read_box>>},
    {"turn_lit", put<Layout, &Layout::turn_lit, read_u64>},
    {"ticks", put<Layout, &Layout::ticks, read_list<Box, read_box>>},
    {"button_size", put<Layout, &Layout::button_size, read_pair>},
    {"tables", put<Layout, &Layout::tables, read_map<std::vector<Seat>, read_list<Seat, read_seat>>>},
    {"buttons", put<Layout, &Layout::buttons, read_map<std::vector<Pair>, read_list<Pair, read_pair>>>},
    {"keys", put<Layout, &Layout::keys, read_optional<Keys, read_keys>>},
}};

}  // namespace

Result<Layout> read_layout(std::string_view document) {
  JsonCursor cursor(document);
  auto layout = read_record<Layout>(cursor, {"struct Layout", false, layout_members});
  if (!layout) return layout;
  if (auto r = cursor.end(); !r) return std::unexpected(r.error());
  return layout;
}

}  // namespace selvanite::reader
