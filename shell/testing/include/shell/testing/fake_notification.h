#pragma once
// A recording notification plugin for unit tests. Any thread may use it.
#include <mutex>
#include <string>
#include <vector>

#include "shell/plugins.h"

namespace shell::testing {

class FakeNotification final : public Notification {
 public:
  [[nodiscard]] std::vector<std::string> bodies() const {
    const std::lock_guard lock(m_mutex);
    return m_bodies;
  }
  Result<void> show(std::string_view, std::string_view body) override {
    const std::lock_guard lock(m_mutex);
    m_bodies.emplace_back(body);
    return {};
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_bodies;
};

}  // namespace shell::testing
