#pragma once
// A desktop in memory with the program's states registered, for the table-management tests:
// two monitors side by side, tables of a known room, the HUD switch and its seated tables.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/memory.h"
#include "shell/testing/fake_app.h"
#include "tiles/grid.h"
#include "tiles/tiles_state.h"

namespace selvanite::tiles::testing {

using desktop::WindowId;

// "DP-1" at (0, 0) and "DP-2" right of it, 1920 x 1080 each; DP-2's work area leaves out a
// 40-pixel bar at the bottom. Listed by the system right one first, to show that cells follow
// the monitors' positions.
std::vector<desktop::Monitor> two_monitors();

// Four cells: DP-1 cut in two columns, then DP-2's work area cut in two (DP-1 comes first: it
// lies left of DP-2).
inline const std::map<std::string, std::uint32_t> two_each{{"DP-1", 2}, {"DP-2", 2}};
// An 800 x 600 table fitted into each of the four.
inline constexpr Rect fitted_800x600[] = {
    {0, 180, 960, 720}, {960, 180, 960, 720}, {1920, 160, 960, 720}, {2880, 160, 960, 720}};

// The pointer at a point, no button held (Shift when asked).
desktop::PointerState pointer_at(std::int32_t x, std::int32_t y, bool shift = false);

class Scene {
 public:
  static inline const std::string winamax = "C:\\Program Files\\Winamax\\Winamax.exe";
  static inline const std::string pokerstars = "/opt/PokerStars/PokerStars.exe";

  Scene();  // also empties the process-wide values (pop queue, move start, guard list)

  // A table in front of the others: of Winamax, or of the room this executable and title name.
  WindowId table(const std::string& title, Rect frame, const std::string& executable = winamax);
  // A window that is no table.
  WindowId other(const std::string& title, Rect frame);
  void set_grid(std::map<std::string, std::uint32_t> cells, bool auto_place = true);
  // The HUD on, seated at tables with these names; none: the HUD off.
  void seat(const std::optional<std::vector<std::string>>& table_names);
  [[nodiscard]] Rect frame(WindowId window) const;
  [[nodiscard]] std::vector<WindowId> moved() const;  // accepted or not, in order

  desktop::MemoryDesktop screen;
  std::shared_ptr<shell::testing::FakeApp> core = std::make_shared<shell::testing::FakeApp>();
  shell::AppHandle app{core};
};

}  // namespace selvanite::tiles::testing
