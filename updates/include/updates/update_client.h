#pragma once
// The update client: asks the release endpoints for the newest release of this platform, and
// downloads and verifies an offered installer. Blocking; it holds no lock of the program.
//
// An endpoint is a URL template whose placeholders {{current_version}}, {{target}}, {{arch}} and
// {{bundle_type}} (also percent-encoded, "%7B%7Btarget%7D%7D") are replaced before each check;
// here the target is "linux", the bundle type "run" (the self-extracting installer) and the
// manifest's platform keys are "linux-ARCH-run", then "linux-ARCH".
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "net/fetch.h"
#include "shell/app.h"
#include "updates/minisign.h"
#include "updates/release_manifest.h"
#include "updates/semver.h"

namespace selvanite::updates {

struct PlatformNames {
  std::string target;       // "linux"
  std::string arch;         // "x86_64", "aarch64"
  std::string bundle_type;  // "run"
};

// This build's platform.
[[nodiscard]] PlatformNames this_platform();

// Limits of the two requests: nothing a server does can hold the update thread for good.
struct UpdateLimits {
  // The release manifest: 15 s to connect, 300 s in all, at most 1 MiB.
  net::FetchLimits manifest{
      std::chrono::seconds(15), std::chrono::seconds(300), std::nullopt, std::size_t{1} << 20, 5, 0};
  // The installer: 15 s to connect, 60 s without a byte or 30 minutes in all end it, at most
  // 512 MiB; a cut-off transfer continues up to 3 times.
  net::FetchLimits installer{
      std::chrono::seconds(15), std::chrono::minutes(30), std::chrono::seconds(60), std::size_t{512} << 20, 5, 3};
};

struct UpdateClientSettings {
  std::vector<std::string> endpoints;  // URL templates
  std::string pubkey;                  // base64 of the minisign public-key file
  SemVer current;
  PlatformNames platform = this_platform();
  UpdateLimits limits;
};

// The settings the program gives it: the updater plugin's endpoints and key, the product version.
[[nodiscard]] Result<UpdateClientSettings> update_client_settings(const shell::AppHandle& app);

struct OfferedUpdate {
  std::string version;  // the release's version, as a plain semantic version
  std::string current_version;
  std::optional<std::string> notes;
  ReleaseDownload download;
};

class UpdateClient {
 public:
  // Fails when no endpoint is given, an endpoint is not an http or https URL, or the key is not
  // a minisign public key.
  [[nodiscard]] static Result<UpdateClient> build(UpdateClientSettings settings);

  // A newer release than the current version, none, or why the check failed.
  [[nodiscard]] Result<std::optional<OfferedUpdate>> check() const;
  // The installer's bytes, verified against the public key.
  [[nodiscard]] Result<MemoryFile> download(const OfferedUpdate& update) const;

 private:
  UpdateClient(UpdateClientSettings settings, std::vector<std::string> urls, MinisignKey key);

  UpdateClientSettings m_settings;
  std::vector<std::string> m_urls;  // the endpoints with their placeholders replaced
  MinisignKey m_key;
};

// The endpoint template with its placeholders replaced.
[[nodiscard]] std::string endpoint_url(std::string_view url_template, const SemVer& current,
                                       const PlatformNames& platform);

}  // namespace selvanite::updates
