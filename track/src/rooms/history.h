#pragma once
// Hand-history folders and files: where Winamax, PokerStars, the iPoker clients and ACR write
// each played hand, the folders the player added by hand, and the files under a folder. Nothing
// is cached and nothing is written; every call reads the file system afresh. Any thread may call.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "rooms/windows_roots.h"

namespace selvanite::rooms {

// How deep under a history folder the walk and the listing's watches reach.
inline constexpr int deepest_history_folder = 3;

struct HistoryFolder {
  // "Winamax", "ACR", the client's folder name under the local application data folder
  // (PokerStars and the iPoker clients), or a custom folder's own last component.
  std::string room;
  std::string account;  // the account folder's name; empty for a custom folder
  std::filesystem::path path;
  bool custom = false;  // added by the player
  bool operator==(const HistoryFolder&) const = default;
};

struct HistoryFile {
  // The file's full path: the walked folder joined with the sub-folder and file names, as the
  // system's bytes. A plain text rather than a std::filesystem::path, whose per-component
  // bookkeeping would dominate a walk over many thousands of files.
  std::string path;
  // The folder's label, then each sub-folder name and the file name, joined by "/".
  std::string label;
  std::uint64_t size = 0;
  std::uint64_t mtime = 0;  // last write, whole UNIX seconds; 0 before 1970
  bool operator==(const HistoryFile&) const = default;
};

// A folder's label: room "/" account, or the room alone when the account is empty.
[[nodiscard]] std::string folder_label(const HistoryFolder& folder);

// Every room's folders, then the custom folder texts in their stored order (each listed whether
// or not it exists, unless a folder already listed has an equal path).
// The roots searched are every_windows_roots of the prefixes of the tables seen so far.
[[nodiscard]] std::vector<HistoryFolder> history_folders(const std::vector<std::string>& custom);
[[nodiscard]] std::vector<HistoryFolder> history_folders(const WindowsRoots& roots,
                                                         const std::vector<std::string>& custom);
// The same over several roots in turn; a folder found under an earlier root is not listed again.
[[nodiscard]] std::vector<HistoryFolder> history_folders(const std::vector<WindowsRoots>& roots,
                                                         const std::vector<std::string>& custom);

// Appends the hand-history files (".txt" or ".xml" in any case) of a folder and of up to three
// levels of sub-folders below it, in the order of the directory listings, depth first. Links are
// never entered. Callers pass depth 0 and the folder's label. A folder that cannot be listed, and
// an entry that cannot be read, contribute nothing.
void walk_history_files(const std::filesystem::path& folder, std::string_view label, int depth,
                        std::vector<HistoryFile>& out);
// What a watch of the walked folders does not see change: a file listed through a symbolic link
// reads as its target, which may lie anywhere; a file with more than one name may be written
// through a name in another folder, whose watch alone hears of it; a link with a hand history's
// name that leads to no file is not listed, and its target may appear anywhere.
struct UnwatchedFiles {
  std::vector<std::size_t> listed;      // positions in the walk's output: linked files, files of several names
  std::vector<std::string> unresolved;  // paths of the links that lead to no file
};

// The same, and notes in `unwatched` what the folders' watch cannot follow.
void walk_history_files(const std::filesystem::path& folder, std::string_view label, int depth,
                        std::vector<HistoryFile>& out, UnwatchedFiles& unwatched);

// Appends {room, account, path} when the path is an existing directory (links followed) and no
// folder of the list has an equal path.
void add_history_folder(std::vector<HistoryFolder>& folders, std::string room, std::string account,
                        std::filesystem::path path);

// The sub-folders of a folder (links to folders included), sorted by the bytes of their names;
// empty when the folder cannot be listed.
[[nodiscard]] std::vector<std::filesystem::path> list_subdirs(const std::filesystem::path& folder);

// Whether two paths are equal component by component: `\` and `/` alike; repeated separators,
// a trailing separator and "." components after the first do not count; letter case counts.
[[nodiscard]] bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace selvanite::rooms
