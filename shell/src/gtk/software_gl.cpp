#include "gtk/software_gl.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <system_error>

namespace shell::gtk {
namespace {

// Mesa's reading of a boolean option: anything but a "no" is a yes.
bool mesa_true(const std::string& value) {
  constexpr std::array no{"0", "n", "no", "f", "false"};
  std::string lower = value;
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::ranges::find(no, lower) == no.end();
}

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(dri, error), end; !error && entry != end; entry.increment(error)) {
    if (!entry->path().filename().string().starts_with("renderD")) continue;
    if (::access(entry->path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

}  // namespace

bool gl_in_software(const EnvLookup& env, const std::filesystem::path& dri) {
  if (auto software = env("LIBGL_ALWAYS_SOFTWARE"); software && mesa_true(*software)) return true;
  return !has_render_node(dri);
}

void paint_on_processor_without_graphics_driver() {
  constexpr const char* choice = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread yet
  if (std::getenv(choice) != nullptr || !gl_in_software(process_environment())) return;
  ::setenv(choice, "1", 0);  // NOLINT(concurrency-mt-unsafe): no other thread yet
}

}  // namespace shell::gtk
