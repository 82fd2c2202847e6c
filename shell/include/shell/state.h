#pragma once
// Managed state: one record behind one mutex, registered once under its type and looked up by
// type from any thread. A record is never replaced or removed once registered.
#include <mutex>
#include <utility>

namespace shell {

template <class T>
class Locked {
 public:
  Locked(std::mutex& mutex, T& value) : m_lock(mutex), m_value(&value) {}
  T& operator*() const { return *m_value; }
  T* operator->() const { return m_value; }

 private:
  std::unique_lock<std::mutex> m_lock;
  T* m_value;
};

template <class T>
class Managed {
 public:
  explicit Managed(T value) : m_value(std::move(value)) {}
  Managed(const Managed&) = delete;
  Managed& operator=(const Managed&) = delete;

  [[nodiscard]] Locked<T> lock() { return Locked<T>(m_mutex, m_value); }

  // For callers that take and release the lock themselves.
  [[nodiscard]] std::mutex& mutex() { return m_mutex; }
  [[nodiscard]] T& value_unlocked() { return m_value; }

 private:
  std::mutex m_mutex;
  T m_value;
};

}  // namespace shell
