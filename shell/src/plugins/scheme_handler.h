#pragma once
// Registers the program for the user as the handler of its URL schemes: a launcher entry with
// "MimeType=x-scheme-handler/SCHEME;" under DATA_HOME/applications, made the default in
// CONFIG_HOME/mimeapps.list.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace shell::plugins {

struct SchemeHandlerTarget {
  std::filesystem::path data_home;
  std::filesystem::path config_home;
  std::string identifier;    // names the entry: IDENTIFIER-handler.desktop
  std::string product_name;  // the entry's Name
  std::filesystem::path executable;
};

[[nodiscard]] std::string scheme_handler_id(std::string_view identifier);

// Writes the entry for all the schemes and makes it the default for each of them.
selvanite::Result<void> register_scheme_handler(const SchemeHandlerTarget& target,
                                                std::span<const std::string> schemes);

// Whether the text can be a URL scheme (a letter, then letters, digits, "+", "-" or ".").
[[nodiscard]] bool is_scheme_name(std::string_view text);

}  // namespace shell::plugins
