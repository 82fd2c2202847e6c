#pragma once
// The user's default applications (freedesktop.org MIME Applications Associations): the
// "[Default Applications]" group of $XDG_CONFIG_HOME/mimeapps.list.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace shell::plugins {

// The file's text with "MIME=DESKTOP_ID;" as the default for the type; every other line, group
// and comment stays as it was.
[[nodiscard]] std::string with_default_application(std::string_view text, std::string_view mime_type,
                                                   std::string_view desktop_id);

// A larger file is not ours to rewrite: it is left alone.
inline constexpr std::size_t max_mimeapps_size = 1024 * 1024;

// Edits the file in place (created when missing). A file that cannot be read (not a regular file,
// over the size cap, no read right) is an error and stays untouched.
selvanite::Result<void> set_default_application(const std::filesystem::path& file, std::string_view mime_type,
                                                std::string_view desktop_id);

}  // namespace shell::plugins
