#include "plugins/scheme_handler.h"

#include "plugins/desktop_entry.h"
#include "plugins/mimeapps.h"

namespace shell::plugins {
namespace {

// Schemes are case-insensitive; their MIME types are written in lower case.
std::string mime_type_of(std::string_view scheme) {
  std::string type = "x-scheme-handler/";
  for (const char c : scheme) type += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return type;
}

}  // namespace

std::string scheme_handler_id(std::string_view identifier) { return std::string(identifier) + "-handler.desktop"; }

bool is_scheme_name(std::string_view text) {
  if (text.empty()) return false;
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(text.front())) return false;
  for (const char c : text) {
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

selvanite::Result<void> register_scheme_handler(const SchemeHandlerTarget& target,
                                                std::span<const std::string> schemes) {
  if (schemes.empty()) return selvanite::fail("no URL scheme to register");
  std::string mime_types;
  for (const std::string& scheme : schemes) {
    if (!is_scheme_name(scheme)) return selvanite::fail("not a URL scheme: " + scheme);
    mime_types += mime_type_of(scheme) + ";";
  }
  auto exec = exec_value({target.executable.string()}, "%u");
  if (!exec) return std::unexpected(exec.error());
  const std::string id = scheme_handler_id(target.identifier);
  const std::string entry = render_desktop_entry({
      {"Type", "Application"},
      {"Name", escape_string_value(target.product_name)},
      {"Exec", *exec},
      {"Terminal", "false"},
      {"NoDisplay", "true"},
      {"MimeType", mime_types},
  });
  if (auto written = write_file_atomically(target.data_home / "applications" / id, entry, 0644); !written) {
    return written;
  }
  for (const std::string& scheme : schemes) {
    if (auto set = set_default_application(target.config_home / "mimeapps.list", mime_type_of(scheme), id); !set) {
      return set;
    }
  }
  return {};
}

}  // namespace shell::plugins
