#include "updates/update_client.h"

#include <span>
#include <string_view>

#include "shell/context.h"
#include "shell/plugins.h"

namespace selvanite::updates {
namespace {

constexpr std::string_view no_valid_release = "Could not fetch a valid release JSON from the remote";

std::string percent_encoded(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 0xf]);
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string user_agent(const SemVer& current) { return "tavelrune-updater/" + current.text(); }

std::vector<std::string> platform_keys(const PlatformNames& platform) {
  return {platform.target + "-" + platform.arch + "-" + platform.bundle_type, platform.target + "-" + platform.arch};
}

}  // namespace

PlatformNames this_platform() {
#if defined(__x86_64__)
  constexpr const char* arch = "x86_64";
#elif defined(__aarch64__)
  constexpr const char* arch = "aarch64";
#elif defined(__i386__)
  constexpr const char* arch = "i686";
#elif defined(__arm__)
  constexpr const char* arch = "armv7";
#else
  constexpr const char* arch = "unknown";
#endif
  return {"linux", arch, "run"};
}

std::string endpoint_url(std::string_view url_template, const SemVer& current, const PlatformNames& platform) {
  const std::pair<std::string_view, std::string> values[] = {
      {"current_version", percent_encoded(current.text())},
      {"target", platform.target},
      {"arch", platform.arch},
      {"bundle_type", platform.bundle_type},
  };
  std::string url(url_template);
  for (const auto& [name, value] : values) {
    replace_all(url, "{{" + std::string(name) + "}}", value);
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  return url;
}

Result<UpdateClientSettings> update_client_settings(const shell::AppHandle& app) {
  const auto* updater = app.plugin<shell::Updater>();
  if (!updater) return fail("the update plugin is not registered");
  const shell::Version& version = app.context().version;
  UpdateClientSettings settings;
  settings.endpoints = updater->endpoints();
  settings.pubkey = updater->pubkey();
  settings.current = SemVer{version.major, version.minor, version.patch, {}, {}};
  return settings;
}

UpdateClient::UpdateClient(UpdateClientSettings settings, std::vector<std::string> urls, MinisignKey key)
    : m_settings(std::move(settings)), m_urls(std::move(urls)), m_key(key) {}

Result<UpdateClient> UpdateClient::build(UpdateClientSettings settings) {
  if (settings.endpoints.empty()) return fail("no release endpoint is configured");
  std::vector<std::string> urls;
  for (const std::string& endpoint : settings.endpoints) {
    auto url = web_url(endpoint_url(endpoint, settings.current, settings.platform));
    if (!url) return fail("invalid release endpoint: " + url.error().text);
    urls.push_back(std::move(*url));
  }
  auto key = parse_public_key(settings.pubkey);
  if (!key) return fail("invalid verification key: " + key.error().text);
  return UpdateClient(std::move(settings), std::move(urls), *key);
}

Result<std::optional<OfferedUpdate>> UpdateClient::check() const {
  std::optional<ReleaseManifest> manifest;
  std::optional<std::string> remembered;
  for (const std::string& url : m_urls) {
    auto fetched = net::fetch({url, "application/json", user_agent(m_settings.current), m_settings.limits.manifest});
    if (!fetched) {
      remembered = fetched.error().text;
      continue;
    }
    if (fetched->status < 200 || fetched->status > 299) continue;
    if (fetched->status == 204) return std::nullopt;
    auto body = fetched->body.bytes();
    if (!body) {
      remembered = body.error().text;
      continue;
    }
    const std::string_view text(reinterpret_cast<const char*>(body->data()), body->size());
    auto read = read_release_manifest(text);
    if (!read) {
      remembered = read.error().text;
      continue;
    }
    manifest = std::move(*read);
    remembered.reset();
    break;
  }
  if (remembered) return fail(std::move(*remembered));
  if (!manifest) return fail(std::string(no_valid_release));

  const auto keys = platform_keys(m_settings.platform);
  auto download = release_download(*manifest, keys);
  if (!download) return std::unexpected(download.error());
  if (std::is_lteq(compare(manifest->version, m_settings.current))) return std::nullopt;
  return OfferedUpdate{manifest->version.text(), m_settings.current.text(), std::move(manifest->notes),
                       std::move(*download)};
}

Result<MemoryFile> UpdateClient::download(const OfferedUpdate& update) const {
  auto fetched = net::fetch(
      {update.download.url, "application/octet-stream", user_agent(m_settings.current), m_settings.limits.installer});
  if (!fetched) return fail(fetched.error().text);
  if (fetched->status < 200 || fetched->status > 299) {
    std::string status = std::to_string(fetched->status);
    if (const auto reason = net::reason_phrase(fetched->status); !reason.empty()) {
      status += " " + std::string(reason);
    }
    return fail("`Download request failed with status: " + status + "`");
  }
  if (auto verified = verify_signature(fetched->body, update.download.signature, m_key); !verified) {
    return std::unexpected(verified.error());
  }
  return std::move(fetched->body);
}

}  // namespace selvanite::updates
