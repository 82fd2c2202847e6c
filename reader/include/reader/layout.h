#pragma once
// Table layouts: where a room's desktop client draws seats, cards, the board and its buttons, as
// shares of the table window (x of its width from the left, y of its height from the top).
// A layout with an anchor [Aw, Ah] was measured on a window of Aw x Ah pixels of a client that
// draws the table from the bottom up, scaled by the window's width: in a window W x H a y share
// stands at 1 - (1 - y) * f with f = Ah / Aw * W / H. Without an anchor the table scales whole.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace selvanite::reader {

using Pair = std::array<float, 2>;
using Box = std::array<float, 4>;
// [x share, y share].
using Point = std::array<float, 2>;

// Which colour marks the room's lit Check / Call button.
enum class Paint { winamax, ipoker };

struct Outline {
  std::array<float, 3> x{};
  float y = 0;
  Pair rows{};
  Pair cols{};
  Pair slack{};
  float edge = 0;
  Box corner{};
  float rank = 0;
  bool operator==(const Outline&) const = default;
};

struct Board {
  std::vector<float> x;  // one x share per board card
  float y = 0;
  Pair size{};
  float share = 0;
  bool operator==(const Board&) const = default;
};

// Where a seat's stack and bet are printed.
struct Seat {
  float stack_x = 0;
  float stack_y = 0;
  float bet_x = 0;
  float bet_y = 0;
  bool operator==(const Seat&) const = default;
};

struct Cards {
  float dy = 0;  // from a seat's stack point to its cards (negative: above)
  Pair size{};
  float share = 0;
  std::optional<Outline> outline;
  bool operator==(const Cards&) const = default;
};

// The hero's buttons that hotkeys press.
struct Keys {
  Pair fold{};
  Pair call{};
  Pair raise{};
  std::vector<float> sizes;  // x share of each bet-size button, left to right
  float sizes_y = 0;
  Pair lit_x{};  // x span on the row of `call` where its lit colour is read
  bool operator==(const Keys&) const = default;
};

struct Layout {
  std::optional<Pair> anchor;  // the window size the layout was measured on
  Paint paint = Paint::winamax;
  Pair line{};
  Pair bet_line{};
  Pair word_line{};
  float action_dy = 0;
  bool hero_bet = false;
  float history_dy = 0;
  Pair hero_history{};
  Pair size_at{};
  std::vector<Box> pot;
  std::string pot_word;
  Pair amount{};
  bool comma = false;
  bool web_box = false;
  Cards cards;
  Box hero_cards{};
  float hero_share = 0;
  bool dims = false;
  Board board;
  std::vector<Box> turn;  // the buttons whose colour shows that the hero is to act
  std::uint64_t turn_lit = 0;
  std::vector<Box> ticks;  // the inside of the pre-select boxes
  Pair button_size{};
  // Keyed by the table size in decimal ("6"); the hero's seat first, the others clockwise.
  std::map<std::string, std::vector<Seat>> tables;
  std::map<std::string, std::vector<Pair>> buttons;  // the dealer chip, one point per seat
  std::optional<Keys> keys;

  // Where each seat's cards lie at a table of `seats` seats shown `width` x `height` pixels,
  // in seat order; empty when the layout has no seats for that size. 32-bit float arithmetic.
  [[nodiscard]] std::vector<Point> cards_at(std::uint64_t seats, float width, float height) const;

  bool operator==(const Layout&) const = default;
};

// The layout of the room a text names ("Winamax", "winamax.fr", "iPoker" in any case), or none.
// Each call reads the built-in document afresh.
[[nodiscard]] std::optional<Layout> for_room(std::string_view room);

// Reads a layout document strictly: members match exactly, none twice, the record kinds and
// lengths hold. The error text ends with " at line L column C".
[[nodiscard]] Result<Layout> read_layout(std::string_view document);

}  // namespace selvanite::reader
