#pragma once
// The files already uploaded: path (UTF-8) to the file's size and modification time when it was
// sent. A map that copies in constant time: copies share one table until one of them changes, so
// a holder of the sync state's lock takes a snapshot of a very large map (for a save, for the
// upload's candidates) without holding the lock for a deep copy. A copy never changes under its
// holder. A shared table is only read, so copies may be read on different threads.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace selvanite::sync {

// A hand-history file as it was uploaded.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t mtime = 0;  // whole UNIX seconds
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class SentFiles {
 public:
  using Map = std::unordered_map<std::string, FileStamp>;
  using value_type = Map::value_type;
  using const_iterator = Map::const_iterator;
  using iterator = const_iterator;  // entries change through the calls below only

  SentFiles() = default;
  SentFiles(std::initializer_list<value_type> entries) : m_map(std::make_shared<Map>(entries)) {}
  template <class It>
  SentFiles(It first, It last) : m_map(std::make_shared<Map>(first, last)) {}

  [[nodiscard]] std::size_t size() const { return m_map ? m_map->size() : 0; }
  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] const_iterator begin() const { return table().begin(); }
  [[nodiscard]] const_iterator end() const { return table().end(); }
  [[nodiscard]] const_iterator find(const std::string& path) const { return table().find(path); }
  [[nodiscard]] bool contains(const std::string& path) const { return m_map && m_map->contains(path); }
  [[nodiscard]] std::size_t count(const std::string& path) const { return contains(path) ? 1 : 0; }
  [[nodiscard]] const FileStamp& at(const std::string& path) const { return table().at(path); }

  FileStamp& operator[](const std::string& path) { return own()[path]; }
  FileStamp& operator[](std::string&& path) { return own()[std::move(path)]; }
  template <class K>
  std::pair<const_iterator, bool> insert_or_assign(K&& path, const FileStamp& stamp) {
    return own().insert_or_assign(std::forward<K>(path), stamp);
  }
  template <class... Args>
  std::pair<const_iterator, bool> emplace(Args&&... args) {
    return own().emplace(std::forward<Args>(args)...);
  }
  template <class K, class... Args>
  std::pair<const_iterator, bool> try_emplace(K&& path, Args&&... args) {
    return own().try_emplace(std::forward<K>(path), std::forward<Args>(args)...);
  }
  std::size_t erase(const std::string& path) { return contains(path) ? own().erase(path) : 0; }
  void clear() { m_map.reset(); }
  void reserve(std::size_t count) { own().reserve(count); }

  friend bool operator==(const SentFiles& a, const SentFiles& b) {
    return a.m_map == b.m_map || a.table() == b.table();
  }

 private:
  [[nodiscard]] const Map& table() const {
    static const Map none;
    return m_map ? *m_map : none;
  }

  // The table, made this object's own before it changes.
  Map& own() {
    if (!m_map) {
      m_map = std::make_shared<Map>();
    } else if (m_map.use_count() > 1) {
      m_map = std::make_shared<Map>(*m_map);
    } else {
      // The last other holder let go on another thread: what it read happened before.
      std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *m_map;
  }

  std::shared_ptr<Map> m_map;
};

}  // namespace selvanite::sync
