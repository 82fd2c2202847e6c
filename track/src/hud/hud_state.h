#pragma once
// The HUD's managed state: what the pages last sent (layout, definitions, opponent target, the HUD
// switch), what the web service last returned for each recent hand-history file, and one record
// per open overlay window. One record behind one lock, registered by setup before any worker runs.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/geometry.h"
#include "shell/state.h"

namespace selvanite::hud {

using Json = nlohmann::json;

// The web service's table for one hand-history file, with the file's state when its text was sent.
struct CachedTable {
  Json table;
  std::uint64_t size = 0;
  std::uint64_t mtime = 0;  // whole UNIX seconds
  std::chrono::steady_clock::time_point parsed_at;
};

// A panel of the overlay page: left, top, width, height in page pixels.
using Panel = std::array<double, 4>;

// One open overlay window.
struct Overlay {
  std::string file_label;             // the hand-history file whose table it shows
  std::vector<Panel> panels;          // where the overlay takes the mouse
  std::uint64_t table_window = 0;     // the poker table's window
  std::uint64_t overlay_window = 0;   // the overlay's own window
  double scale = 1.0;                 // the overlay's DPI / 96; 0 when unknown
  std::optional<shell::Bounds> rect;  // the table's client area; none while it is gone or hidden
  bool shown = false;
  bool drag = false;
  bool click_through = true;
  bool owned = false;
  bool active = false;
  std::uint8_t out_ticks = 0;  // saturates at 255
};

// The one throw clang-tidy finds in its construction is nlohmann's value constructor's branch for a null
// value, which default construction never takes.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct HudState {
  Json layout;                                // the HUD layout as the pages last set it
  Json huds;                                  // the HUD definitions, normally an array of {"id", "rows", ...}
  Json sizings;                               // null
  Json opponent;                              // the opponent window's target
  std::map<std::string, CachedTable> tables;  // by hand-history file label
  std::map<std::string, Overlay> overlays;    // by overlay window label
  std::set<std::string> no_window_logged;
  std::set<std::string> marked;  // hand ids marked from an overlay in this run
  bool on = false;               // the HUD switch: no overlay exists until the page turns it on
  bool refresh_now = false;      // the next pick asks the web service again for every table
};

// The managed HudState, locked until the hold ends. Lock order: the sync state before this one;
// never take the sync state's lock while holding it.
[[nodiscard]] shell::Locked<HudState> lock_hud(const shell::AppHandle& app);

}  // namespace selvanite::hud
