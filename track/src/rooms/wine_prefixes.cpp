#include "rooms/wine_prefixes.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace selvanite::rooms {
namespace fs = std::filesystem;
namespace {

// A variable of a process's environment (NUL-separated NAME=VALUE entries); none when unset or empty.
std::optional<std::string> variable_of(const std::string& environment, std::string_view name) {
  std::size_t at = 0;
  while (at < environment.size()) {
    const std::size_t end = std::min(environment.find('\0', at), environment.size());
    const std::string_view entry(environment.data() + at, end - at);
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      std::string value(entry.substr(name.size() + 1));
      if (value.empty()) return std::nullopt;
      return value;
    }
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<fs::path> home_of_owner(std::int32_t pid) {
  struct stat info {};
  const std::string proc = "/proc/" + std::to_string(pid);
  if (stat(proc.c_str(), &info) != 0) return std::nullopt;
  std::string buffer(16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(info.st_uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::nullopt;
  if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
  return fs::path(found->pw_dir);
}

struct Seen {
  std::optional<fs::path> prefix;
  std::string room;
  std::chrono::steady_clock::time_point last;
};

// Table processes come and go over a session; a process's prefix is read once.
constexpr std::size_t most_processes_kept = 512;

std::mutex& lock() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::int32_t, Seen>& seen() {
  static std::map<std::int32_t, Seen> processes;
  return processes;
}
std::vector<fs::path>& prefixes() {
  static std::vector<fs::path> all;
  return all;
}

}  // namespace

std::optional<fs::path> wine_prefix_of(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  if (!file) return std::nullopt;
  const std::string environment{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (auto prefix = variable_of(environment, "WINEPREFIX")) return fs::path(*prefix);
  if (auto home = variable_of(environment, "HOME")) return fs::path(*home) / ".wine";
  if (auto home = home_of_owner(pid)) return *home / ".wine";
  return std::nullopt;
}

void note_table_process(std::int32_t pid, std::string_view room, std::chrono::steady_clock::time_point now) {
  if (pid <= 0) return;
  {
    const std::scoped_lock hold(lock());
    if (auto known = seen().find(pid); known != seen().end() && known->second.room == room) {
      known->second.last = now;
      return;
    }
  }
  // Read outside the lock: /proc of another process can be slow to answer.
  auto prefix = wine_prefix_of(pid);
  const std::scoped_lock hold(lock());
  if (seen().size() >= most_processes_kept) {
    const auto oldest = std::ranges::min_element(seen(), {}, [](const auto& entry) { return entry.second.last; });
    seen().erase(oldest);
  }
  if (prefix && std::ranges::find(prefixes(), *prefix) == prefixes().end()) prefixes().push_back(*prefix);
  seen()[pid] = Seen{std::move(prefix), std::string(room), now};
}

std::vector<fs::path> table_prefixes() {
  const std::scoped_lock hold(lock());
  return prefixes();
}

std::vector<std::string> table_rooms_since(std::chrono::steady_clock::time_point since) {
  const std::scoped_lock hold(lock());
  std::vector<std::string> rooms;
  for (const auto& [pid, process] : seen()) {
    if (process.last < since || std::ranges::find(rooms, process.room) != rooms.end()) continue;
    rooms.push_back(process.room);
  }
  return rooms;
}

void forget_table_processes() {
  const std::scoped_lock hold(lock());
  seen().clear();
  prefixes().clear();
}

}  // namespace selvanite::rooms
