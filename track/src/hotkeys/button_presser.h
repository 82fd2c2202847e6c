#pragma once
// The button presser: presses a button of the table under the cursor (else the table in front)
// for the player, once five probes on the Check / Call row show that the table waits on the
// player. Every outcome is one log line.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "desktop/desktop.h"
#include "reader/layout.h"

namespace selvanite::hotkeys {

// The button a press aims at.
struct TableAction {
  enum class Kind : std::uint8_t { fold, call, raise, size };
  Kind kind = Kind::call;
  std::uint64_t size = 0;  // for Kind::size: the index into the layout's size buttons, from 0
  bool operator==(const TableAction&) const = default;
};

// "Fold", "Call", "Raise", "Size(I)".
[[nodiscard]] std::string action_text(TableAction action);

// Rounds half away from zero to a signed 32-bit integer, saturating (not-a-number gives 0).
[[nodiscard]] std::int32_t round_to_pixel(float value);

// The factor of the layout's anchor for a window of this size (1 without an anchor).
[[nodiscard]] float anchor_factor(const reader::Layout& layout, float width, float height);

// The screen pixel of a share pair on a window rectangle under anchor factor f.
[[nodiscard]] desktop::Point share_to_pixel(desktop::Rect window, float f, float x_share, float y_share);

// Whether a screen colour (0x00RRGGBB) shows the room's lit Check / Call button.
[[nodiscard]] bool lit(reader::Paint paint, std::uint32_t rgb);

using Pause = std::function<void(std::chrono::milliseconds)>;

// The press, to its end on the calling thread; between the button's down and up it pauses 15 ms
// (`pause`: std::this_thread::sleep_for unless a test hands its own).
void press_table_button(desktop::Desktop& desktop, TableAction action, const Pause& pause = {});

}  // namespace selvanite::hotkeys
