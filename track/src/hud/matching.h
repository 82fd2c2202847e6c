#pragma once
// Which poker-table window shows each cached table: every cached table with seated players looks
// for a window of another program whose title holds the table's name as a run of whole words.
// Longer names choose first, then newer files; a title that continues the name with a number
// ("Paris 2" for the name "Paris") is taken only when no better window exists. A table without a
// window is logged once per hand-history file for the whole run.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "hud/hud_state.h"
#include "shell/app.h"

namespace selvanite::hud {

// One window that may show a table, as collected for one pass.
struct TitledWindow {
  desktop::WindowId window = desktop::no_window;
  std::string title;
};

// One cached table and the window that shows it.
struct TableMatch {
  std::string file_label;
  desktop::WindowId table_window = desktop::no_window;
  friend bool operator==(const TableMatch&, const TableMatch&) = default;
};

// The visible, unowned, titled top-level windows of other processes, front to back.
[[nodiscard]] std::vector<TitledWindow> collect_windows(desktop::Desktop& desktop, std::int32_t own_process);

// The matching on a state the caller holds: the matches in choosing order; writes the misses
// into no_window_logged and logs the new ones.
[[nodiscard]] std::vector<TableMatch> match_tables(HudState& hud, const std::vector<TitledWindow>& windows);

// One pass: collects the windows (no lock held), then matches under the HudState lock.
[[nodiscard]] std::vector<TableMatch> match_tables(const shell::AppHandle& app, desktop::Desktop& desktop);

}  // namespace selvanite::hud
