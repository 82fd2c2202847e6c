#pragma once
// The hosted sign-in and settings service's stand-in for the real program built with the test
// pages (hosted_stand_in.mjs, the pages' own stand-in run by node) on its fixed loopback port,
// recording every exchange into a file; with the player's sign-in through the login card.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sign_in.h"
#include "support/eventually.h"
#include "support/process.h"

namespace e2e {

inline const std::string stand_in_email = "player@example.org";
inline const std::string stand_in_password = "correct-horse";

// The tests of the program with the stand-in wait with generous bounds: the program and its web
// process start slowly on a loaded machine.
using selv_test::eventually;

class HostedStandIn {
 public:
  // Starts it in `folder` (its record and log); throws when it does not listen.
  explicit HostedStandIn(const std::filesystem::path& folder);

  // Every line recorded so far.
  [[nodiscard]] std::vector<nlohmann::json> exchanges() const;
  [[nodiscard]] std::vector<nlohmann::json> recorded(const std::string& kind, const std::string& method,
                                                     const std::string& path) const;
  // The payloads written under a viewer-preference key, in order.
  [[nodiscard]] std::vector<nlohmann::json> stored_prefs(const std::string& key) const;
  [[nodiscard]] std::string dump() const;

 private:
  std::filesystem::path m_record;
  selv_test::Process m_process;
};

}  // namespace e2e
