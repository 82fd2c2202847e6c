#pragma once
// A private home for one test: HOME, the XDG folders and a runtime folder, removed at the end.
#include <filesystem>

#include "support/leftovers.h"
#include "support/process.h"

namespace selv_test {

class TempHome {
 public:
  TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return m_root.path(); }
  // The environment of a program run as this user on `display`: HOME, XDG_*, no session bus.
  [[nodiscard]] Environment environment(const std::string& display) const;

 private:
  TempFolder m_root;
};

}  // namespace selv_test
