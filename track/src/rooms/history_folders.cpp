#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>

#include "base/text.h"
#include "rooms/history.h"
#include "rooms/open_dir.h"
#include "rooms/path_text.h"
#include "rooms/wine_prefixes.h"

namespace selvanite::rooms {
namespace {

namespace fs = std::filesystem;

bool is_directory_at(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists_at(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// The entry of a folder named `name` without regard to ASCII letter case, as the clients'
// system matches it: the exact name when it exists, else the first such entry by bytes. When
// there is none, the exact name (a path that does not exist). `missing` tells that the folder
// could not be listed either: nothing below the exact name can exist then.
fs::path child(const fs::path& folder, std::string_view name, bool* missing = nullptr) {
  fs::path exact = folder / name;
  if (exists_at(exact)) return exact;
  Dir dir(opendir(folder.c_str()));
  if (!dir) {
    if (missing != nullptr) *missing = true;
    return exact;
  }
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view found = entry->d_name;
    if (equal_ignoring_ascii_case(found, name) && (!best || found < *best)) best = std::string(found);
  }
  return best ? folder / *best : exact;
}

fs::path descend(fs::path folder, std::initializer_list<std::string_view> names) {
  // Most players have one or two of the rooms: the others' paths end early, unlooked at.
  bool missing = false;
  for (const auto name : names) folder = missing ? folder / name : child(folder, name, &missing);
  return folder;
}

// A name read from the file system, as text.
std::string name_text(const fs::path& path) { return text::lossy_utf8(file_name(path.native())); }

void add_winamax(std::vector<HistoryFolder>& folders, const fs::path& accounts) {
  for (const auto& account : list_subdirs(accounts)) {
    add_history_folder(folders, "Winamax", name_text(account), child(account, "history"));
  }
}

void add_local_clients(std::vector<HistoryFolder>& folders, const fs::path& local) {
  for (const auto& client : list_subdirs(local)) {
    const std::string room = name_text(client);
    if (room.size() >= 10 && room.starts_with("PokerStars")) {
      for (const auto& account : list_subdirs(child(client, "HandHistory"))) {
        add_history_folder(folders, room, name_text(account), account);
      }
    } else {
      // Every other client is tried as an iPoker client; only those with this layout yield folders.
      for (const auto& account : list_subdirs(child(client, "data"))) {
        add_history_folder(folders, room, name_text(account), descend(account, {"History", "Data", "Tables"}));
      }
    }
  }
}

void add_found_folders(std::vector<HistoryFolder>& folders, const WindowsRoots& roots) {
  if (roots.appdata) add_winamax(folders, descend(*roots.appdata, {"winamax", "documents", "accounts"}));
  if (roots.user_profile) {
    add_winamax(folders, descend(*roots.user_profile, {"Documents", "Winamax Poker", "accounts"}));
  }
  if (roots.local_appdata) add_local_clients(folders, *roots.local_appdata);
  if (roots.drive_c) {
    for (const auto& account : list_subdirs(descend(*roots.drive_c, {"ACR Poker", "handHistory"}))) {
      add_history_folder(folders, "ACR", name_text(account), account);
    }
  }
}

}  // namespace

std::string folder_label(const HistoryFolder& folder) {
  if (folder.account.empty()) return folder.room;
  return folder.room + "/" + folder.account;
}

bool same_path(const fs::path& a, const fs::path& b) { return same_path_text(a.native(), b.native()); }

std::vector<fs::path> list_subdirs(const fs::path& folder) {
  std::vector<std::string> names;
  Dir dir(opendir(folder.c_str()));
  if (!dir) return {};
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const bool maybe_link = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
    if (entry->d_type == DT_DIR || (maybe_link && is_directory_at(folder / name))) {
      names.emplace_back(name);
    }
  }
  std::ranges::sort(names);
  std::vector<fs::path> paths;
  paths.reserve(names.size());
  for (const auto& name : names) paths.push_back(folder / name);
  return paths;
}

void add_history_folder(std::vector<HistoryFolder>& folders, std::string room, std::string account, fs::path path) {
  if (!is_directory_at(path)) return;
  if (std::ranges::any_of(folders, [&](const HistoryFolder& f) { return same_path(f.path, path); })) return;
  folders.push_back({std::move(room), std::move(account), std::move(path), false});
}

std::vector<HistoryFolder> history_folders(const WindowsRoots& roots, const std::vector<std::string>& custom) {
  return history_folders(std::vector<WindowsRoots>{roots}, custom);
}

std::vector<HistoryFolder> history_folders(const std::vector<WindowsRoots>& every_root,
                                           const std::vector<std::string>& custom) {
  std::vector<HistoryFolder> folders;
  for (const auto& roots : every_root) add_found_folders(folders, roots);
  // The player may list thousands of folders: each is checked against those listed by a hash.
  std::unordered_set<std::string> listed;
  listed.reserve(folders.size() + custom.size());
  for (const auto& folder : folders) listed.insert(path_key(folder.path.native()));
  for (const auto& text : custom) {
    if (!listed.insert(path_key(text)).second) continue;
    folders.push_back({text::lossy_utf8(file_name(text)), "", fs::path(text), true});
  }
  return folders;
}

std::vector<HistoryFolder> history_folders(const std::vector<std::string>& custom) {
  return history_folders(every_windows_roots(table_prefixes()), custom);
}

}  // namespace selvanite::rooms
