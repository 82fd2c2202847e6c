#pragma once
// Semantic versions (semver.org 2.0.0): parsing and their order. A version reaches a file name or
// a log line only as `text()` of a parsed value, so it holds nothing but [0-9A-Za-z.+-].
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace selvanite::updates {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers; empty for a release
  std::vector<std::string> build;  // build metadata identifiers

  // "MAJOR.MINOR.PATCH[-PRE][+BUILD]"
  [[nodiscard]] std::string text() const;
};

// A version; "v" characters at its start are passed over ("v1.2.3" is 1.2.3).
[[nodiscard]] Result<SemVer> parse_version(std::string_view text);

// Precedence by major, minor, patch, then the pre-release (a release ranks above its
// pre-releases). Build metadata plays no part: "0.1.3+build.7" is no newer than "0.1.3", or a
// rebuilt release would be offered, and installed on every quit, for ever.
[[nodiscard]] std::weak_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace selvanite::updates
