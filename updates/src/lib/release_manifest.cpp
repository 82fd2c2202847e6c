#include "updates/release_manifest.h"

#include "base/json_cursor.h"
#include "base/json_reader.h"
#include "shell/url.h"

namespace selvanite::updates {
namespace {

using json_reader::missing_field;

Error duplicate(const JsonCursor& c, std::string_view field) {
  return c.error("duplicate field `" + std::string(field) + "`");
}

// A text, or none for null.
Result<std::optional<std::string>> optional_text(JsonCursor& c) {
  if (c.peek_ws() == 'n') {
    c.eat();
    if (auto r = c.literal("ull"); !r) return std::unexpected(r.error());
    return std::nullopt;
  }
  auto text = c.text();
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

Result<ReleaseDownload> read_download(JsonCursor& c) {
  std::optional<std::string> url;
  std::optional<std::string> signature;
  auto read = c.members("a platform entry with a url and a signature", [&](std::string&& name) -> Result<void> {
    std::optional<std::string>* field = name == "url" ? &url : name == "signature" ? &signature : nullptr;
    if (!field) return c.skip_value();
    if (field->has_value()) return std::unexpected(duplicate(c, name));
    auto text = c.text();
    if (!text) return std::unexpected(text.error());
    *field = std::move(*text);
    return {};
  });
  if (!read) return std::unexpected(read.error());
  if (!url) return std::unexpected(c.error(missing_field("url")));
  if (!signature) return std::unexpected(c.error(missing_field("signature")));
  return ReleaseDownload{std::move(*url), std::move(*signature)};
}

Result<void> read_platforms(JsonCursor& c, std::map<std::string, ReleaseDownload, std::less<>>& platforms) {
  return c.members("a map", [&](std::string&& key) -> Result<void> {
    if (platforms.contains(key)) return std::unexpected(duplicate(c, key));
    auto download = read_download(c);
    if (!download) return std::unexpected(download.error());
    platforms.emplace(std::move(key), std::move(*download));
    return {};
  });
}

bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view t) {
  // full-date "T" partial-time time-offset: YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(t, 0, 4, year) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2, month) || t[7] != '-' ||
      !digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') || !digits(t, 11, 2, hour) || t[13] != ':' ||
      !digits(t, 14, 2, minute) || t[16] != ':' || !digits(t, 17, 2, second)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 60) {
    return false;
  }
  std::size_t at = 19;
  if (t[at] == '.') {
    const std::size_t first = ++at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == first) return false;
  }
  if (at == t.size()) return false;
  if (t[at] == 'Z' || t[at] == 'z') return at + 1 == t.size();
  if (t[at] != '+' && t[at] != '-') return false;
  int offset_hour = 0, offset_minute = 0;
  return at + 6 == t.size() && digits(t, at + 1, 2, offset_hour) && t[at + 3] == ':' &&
         digits(t, at + 4, 2, offset_minute) && offset_hour <= 23 && offset_minute <= 59;
}

Result<std::string> web_url(std::string_view url) {
  auto parsed = shell::parse_url(url);
  if (!parsed) return fail("`" + std::string(url) + "` is not an absolute URL: " + parsed.error().text);
  if (parsed->scheme != "http" && parsed->scheme != "https") {
    return fail("`" + std::string(url) + "` is not an http or https URL");
  }
  if (!parsed->host || parsed->host->empty()) return fail("`" + std::string(url) + "` names no host");
  return parsed->href();
}

Result<ReleaseManifest> read_release_manifest(std::string_view text) {
  JsonCursor c(text);
  ReleaseManifest manifest;
  bool seen_version = false;
  bool seen_notes = false;
  bool seen_pub_date = false;
  std::optional<std::string> url;
  std::optional<std::string> signature;
  auto read = c.members("a release manifest", [&](std::string&& name) -> Result<void> {
    if (name == "version" || name == "name") {
      if (seen_version) return std::unexpected(duplicate(c, "version"));
      seen_version = true;
      auto version_text = c.text();
      if (!version_text) return std::unexpected(version_text.error());
      auto version = parse_version(*version_text);
      if (!version) return std::unexpected(c.error("invalid version `" + *version_text + "`: " + version.error().text));
      manifest.version = std::move(*version);
    } else if (name == "notes") {
      if (seen_notes) return std::unexpected(duplicate(c, name));
      seen_notes = true;
      auto notes = optional_text(c);
      if (!notes) return std::unexpected(notes.error());
      manifest.notes = std::move(*notes);
    } else if (name == "pub_date") {
      if (seen_pub_date) return std::unexpected(duplicate(c, name));
      seen_pub_date = true;
      auto date = optional_text(c);
      if (!date) return std::unexpected(date.error());
      if (*date && !is_rfc3339_date_time(**date)) {
        return std::unexpected(c.error("invalid value: `" + **date + "`, expected an RFC 3339 date-time"));
      }
      manifest.pub_date = std::move(*date);
    } else if (name == "platforms") {
      if (manifest.platforms) return std::unexpected(duplicate(c, name));
      manifest.platforms.emplace();
      return read_platforms(c, *manifest.platforms);
    } else if (name == "url" || name == "signature") {
      std::optional<std::string>& field = name == "url" ? url : signature;
      if (field) return std::unexpected(duplicate(c, name));
      auto value = c.text();
      if (!value) return std::unexpected(value.error());
      field = std::move(*value);
    } else {
      return c.skip_value();
    }
    return {};
  });
  if (!read) return std::unexpected(read.error());
  if (auto end = c.end(); !end) return std::unexpected(end.error());
  if (!seen_version) return std::unexpected(c.error(missing_field("version")));
  if (!manifest.platforms) {
    if (!url) return fail("the `url` field was not set on the updater response");
    if (!signature) return fail("the `signature` field was not set on the updater response");
    manifest.direct = {std::move(*url), std::move(*signature)};
  }
  return manifest;
}

Result<ReleaseDownload> release_download(const ReleaseManifest& manifest, std::span<const std::string> platform_keys) {
  const ReleaseDownload* chosen = nullptr;
  if (manifest.platforms) {
    for (const std::string& key : platform_keys) {
      if (const auto found = manifest.platforms->find(key); found != manifest.platforms->end()) {
        chosen = &found->second;
        break;
      }
    }
    if (!chosen) {
      std::string tried;
      for (const std::string& key : platform_keys) tried += (tried.empty() ? "" : ", ") + ("\"" + key + "\"");
      return fail("none of the platforms [" + tried + "] was found in the response `platforms` object");
    }
  } else {
    chosen = &manifest.direct;
  }
  auto url = web_url(chosen->url);
  if (!url) return std::unexpected(url.error());
  return ReleaseDownload{std::move(*url), chosen->signature};
}

}  // namespace selvanite::updates
