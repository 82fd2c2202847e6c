#include "updates/semver.h"

#include <algorithm>
#include <charconv>

namespace selvanite::updates {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

Result<std::uint64_t> numeric(std::string_view part, std::string_view name) {
  if (!is_digits(part)) return fail("invalid " + std::string(name) + " version number");
  if (part.size() > 1 && part.front() == '0') return fail(std::string(name) + " version number has a leading zero");
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) {
    return fail(std::string(name) + " version number is too large");
  }
  return value;
}

// Dot-separated identifiers; numeric pre-release identifiers take no leading zero.
Result<std::vector<std::string>> identifiers(std::string_view text, bool pre_release) {
  const std::string_view what = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> out;
  for (;;) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty()) return fail("empty identifier in " + std::string(what));
    if (!std::all_of(part.begin(), part.end(), is_identifier_char)) {
      return fail("unexpected character in " + std::string(what));
    }
    if (pre_release && is_digits(part) && part.size() > 1 && part.front() == '0') {
      return fail("invalid leading zero in pre-release identifier");
    }
    out.emplace_back(part);
    if (dot == std::string_view::npos) return out;
    text.remove_prefix(dot + 1);
  }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_num = is_digits(a);
  const bool b_num = is_digits(b);
  if (a_num && b_num) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
    return a.compare(b) <=> 0;
  }
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (const auto order = compare_identifier(a[i], b[i]); std::is_neq(order)) return order;
  }
  return a.size() <=> b.size();
}

void append_joined(std::string& out, char lead, const std::vector<std::string>& parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out.push_back(i == 0 ? lead : '.');
    out.append(parts[i]);
  }
}

}  // namespace

std::string SemVer::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  append_joined(out, '-', pre);
  append_joined(out, '+', build);
  return out;
}

Result<SemVer> parse_version(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  if (text.empty()) return fail("empty string, expected a semver version");
  SemVer version;
  std::string_view core = text;
  std::string_view pre;
  std::string_view build;
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    if (build.empty()) return fail("empty identifier in build metadata");
  }
  if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    if (pre.empty()) return fail("empty identifier in pre-release");
  }
  std::uint64_t* const numbers[] = {&version.major, &version.minor, &version.patch};
  constexpr std::string_view names[] = {"major", "minor", "patch"};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = core.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) {
      return fail(i < 2 ? "unexpected end of input while parsing " + std::string(names[i + 1]) + " version number"
                        : "unexpected character after patch version number");
    }
    auto number = numeric(core.substr(0, dot), names[i]);
    if (!number) return std::unexpected(number.error());
    *numbers[i] = *number;
    if (dot != std::string_view::npos) core.remove_prefix(dot + 1);
  }
  if (!pre.empty()) {
    auto parts = identifiers(pre, true);
    if (!parts) return std::unexpected(parts.error());
    version.pre = std::move(*parts);
  }
  if (!build.empty()) {
    auto parts = identifiers(build, false);
    if (!parts) return std::unexpected(parts.error());
    version.build = std::move(*parts);
  }
  return version;
}

std::weak_ordering compare(const SemVer& a, const SemVer& b) {
  if (const auto order = a.major <=> b.major; std::is_neq(order)) return order;
  if (const auto order = a.minor <=> b.minor; std::is_neq(order)) return order;
  if (const auto order = a.patch <=> b.patch; std::is_neq(order)) return order;
  if (a.pre.empty() != b.pre.empty()) {
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  return compare_identifiers(a.pre, b.pre);
}

}  // namespace selvanite::updates
