#pragma once
// The release manifest that the release endpoint answers with, read strictly: a member given twice
// ("version" and "name" count as one member), a wrong type, a version that is not a semantic
// version or a "pub_date" that is not an RFC 3339 date-time makes the whole manifest invalid.
//
//   {"version": "v0.1.4", "notes": "…", "pub_date": "2026-01-02T03:04:05Z",
//    "platforms": {"linux-x86_64-run": {"url": "https://…", "signature": "<base64 .minisig>"}}}
//
// Without "platforms" the manifest carries "url" and "signature" itself.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "updates/semver.h"

namespace selvanite::updates {

struct ReleaseDownload {
  std::string url;        // absolute http or https
  std::string signature;  // base64 of a whole minisign signature file
};

struct ReleaseManifest {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::map<std::string, ReleaseDownload, std::less<>>> platforms;
  ReleaseDownload direct;  // "url" and "signature" of a manifest without "platforms"
};

[[nodiscard]] Result<ReleaseManifest> read_release_manifest(std::string_view text);

// The download for this platform: the entry of the first key that "platforms" holds, or the
// manifest's own "url" and "signature" without "platforms". The URL must be an absolute http or
// https address; it comes back in its normalised form.
[[nodiscard]] Result<ReleaseDownload> release_download(const ReleaseManifest& manifest,
                                                       std::span<const std::string> platform_keys);

// Whether a text is an RFC 3339 date-time ("2026-01-02T03:04:05.5+01:00").
[[nodiscard]] bool is_rfc3339_date_time(std::string_view text);

// An absolute http or https URL with a host, normalised; the error names what is wrong.
[[nodiscard]] Result<std::string> web_url(std::string_view url);

}  // namespace selvanite::updates
