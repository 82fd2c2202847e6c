#pragma once
// A recording global-shortcut plugin for unit tests: what was registered and unregistered, in
// order, with refusals chosen by the test. Any thread may use it.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shell/plugins.h"

namespace shell::testing {

class FakeGlobalShortcut final : public GlobalShortcut {
 public:
  // Every register and unregister call, as "+TEXT" or "-TEXT" (shortcut_text), in order.
  [[nodiscard]] std::vector<std::string> calls() const;
  void clear_calls();
  // Refuses to register the accelerator (as shortcut_text writes it) with this text.
  void refuse(const std::string& accelerator, std::string text);
  // The accelerators registered now, as shortcut_text writes them.
  [[nodiscard]] std::set<std::string> registered() const;

  Result<void> register_shortcut(const Shortcut& shortcut) override;
  Result<void> unregister_shortcut(const Shortcut& shortcut) override;
  Result<void> unregister_all() override;
  [[nodiscard]] bool is_registered(const Shortcut& shortcut) const override;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::map<std::string, std::string> m_refusals;
  std::set<std::string> m_registered;
};

}  // namespace shell::testing
