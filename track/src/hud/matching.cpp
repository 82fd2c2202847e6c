#include "hud/matching.h"

#include <unistd.h>

#include <algorithm>

#include "base/log.h"
#include "base/text.h"
#include "rooms/recognition.h"
#include "rooms/wine_prefixes.h"
#include "tiles/title_words.h"

namespace selvanite::hud {
namespace {

struct Candidate {
  const std::string* file_label;  // a key of HudState::tables, held under the lock
  std::string name;               // title words, a blank at each end
  std::uint64_t mtime = 0;
};

// The word right after the name's first occurrence, or none when the name does not occur.
std::optional<std::string_view> word_after(std::string_view title_words, std::string_view name) {
  const auto at = title_words.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = title_words.substr(at + name.size());
  return rest.substr(0, rest.find(' '));
}

bool all_ascii_digits(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<Candidate> candidates_of(const HudState& hud) {
  std::vector<Candidate> out;
  for (const auto& [label, cached] : hud.tables) {
    const Json& table = cached.table;
    if (!table.is_object()) continue;
    const auto seats = table.find("seats");
    if (seats == table.end() || !seats->is_array() || seats->empty()) continue;
    const auto name = table.find("table_name");
    const bool named = name != table.end() && name->is_string();
    std::string words = tiles::title_words(named ? name->get_ref<const std::string&>() : std::string());
    if (words.find_first_not_of(' ') == std::string::npos) continue;
    out.push_back(Candidate{&label, std::move(words), cached.mtime});
  }
  // Longest names first, then the newest file; labels are unique, so the order is total.
  std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    if (a.name.size() != b.name.size()) return a.name.size() > b.name.size();
    if (a.mtime != b.mtime) return a.mtime > b.mtime;
    return *a.file_label < *b.file_label;
  });
  return out;
}

std::string titles_list(const std::vector<TitledWindow>& windows) {
  std::string list = "[";
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (i > 0) list += ", ";
    list += text::literal(windows[i].title);
  }
  return list + "]";
}

}  // namespace

std::vector<TitledWindow> collect_windows(desktop::Desktop& desktop, std::int32_t own_process) {
  std::vector<TitledWindow> out;
  for (auto& info : desktop.windows(desktop::Facts::title | desktop::Facts::owner | desktop::Facts::state |
                                    desktop::Facts::process)) {
    if (!info.visible || info.owner != desktop::no_window || info.process == own_process) continue;
    if (!info.title || info.title->empty()) continue;
    // A table's client may write its hands in a Wine prefix of its own: the next pass looks there.
    if (const auto room = rooms::room_rule(rooms::exe_stem(info.executable), *info.title)) {
      rooms::note_table_process(info.process, *room);
    }
    out.push_back(TitledWindow{info.id, std::move(*info.title)});
  }
  return out;
}

std::vector<TableMatch> match_tables(HudState& hud, const std::vector<TitledWindow>& windows) {
  std::vector<std::string> words;
  words.reserve(windows.size());
  for (const TitledWindow& window : windows) words.push_back(tiles::title_words(window.title));

  std::vector<TableMatch> matches;
  std::vector<const Candidate*> misses;
  std::vector<bool> used(windows.size(), false);
  const std::vector<Candidate> candidates = candidates_of(hud);
  for (const Candidate& candidate : candidates) {
    std::optional<std::size_t> taken;
    std::optional<std::size_t> fallback;
    for (std::size_t i = 0; i < windows.size() && !taken; ++i) {
      if (used[i]) continue;
      const auto next = word_after(words[i], candidate.name);
      if (!next) continue;
      if (!next->empty() && all_ascii_digits(*next)) {
        if (!fallback) fallback = i;  // the name goes on with a number: another table's window
        continue;
      }
      taken = i;
    }
    if (!taken) taken = fallback;
    if (!taken) {
      misses.push_back(&candidate);
      continue;
    }
    used[*taken] = true;
    matches.push_back(TableMatch{*candidate.file_label, windows[*taken].window});
  }
  for (const Candidate* miss : misses) {
    if (!hud.no_window_logged.insert(*miss->file_label).second) continue;
    log_line("HUD: no window titled with table " + miss->name + " \u2014 windows: " + titles_list(windows));
  }
  return matches;
}

std::vector<TableMatch> match_tables(const shell::AppHandle& app, desktop::Desktop& desktop) {
  const std::vector<TitledWindow> windows = collect_windows(desktop, static_cast<std::int32_t>(::getpid()));
  auto hud = lock_hud(app);
  return match_tables(*hud, windows);
}

}  // namespace selvanite::hud
