#include "shell/testing/fake_global_shortcut.h"

namespace shell::testing {

std::vector<std::string> FakeGlobalShortcut::calls() const {
  const std::lock_guard lock(m_mutex);
  return m_calls;
}

void FakeGlobalShortcut::clear_calls() {
  const std::lock_guard lock(m_mutex);
  m_calls.clear();
}

void FakeGlobalShortcut::refuse(const std::string& accelerator, std::string text) {
  const std::lock_guard lock(m_mutex);
  m_refusals[accelerator] = std::move(text);
}

std::set<std::string> FakeGlobalShortcut::registered() const {
  const std::lock_guard lock(m_mutex);
  return m_registered;
}

Result<void> FakeGlobalShortcut::register_shortcut(const Shortcut& shortcut) {
  const std::string text = shortcut_text(shortcut);
  const std::lock_guard lock(m_mutex);
  m_calls.push_back("+" + text);
  if (const auto refusal = m_refusals.find(text); refusal != m_refusals.end()) {
    return selvanite::fail(refusal->second);
  }
  if (!m_registered.insert(text).second) return selvanite::fail("the shortcut " + text + " is already registered");
  return {};
}

Result<void> FakeGlobalShortcut::unregister_shortcut(const Shortcut& shortcut) {
  const std::string text = shortcut_text(shortcut);
  const std::lock_guard lock(m_mutex);
  m_calls.push_back("-" + text);
  if (m_registered.erase(text) == 0) return selvanite::fail("the shortcut " + text + " is not registered");
  return {};
}

Result<void> FakeGlobalShortcut::unregister_all() {
  const std::lock_guard lock(m_mutex);
  m_registered.clear();
  return {};
}

bool FakeGlobalShortcut::is_registered(const Shortcut& shortcut) const {
  const std::lock_guard lock(m_mutex);
  return m_registered.contains(shortcut_text(shortcut));
}

}  // namespace shell::testing
