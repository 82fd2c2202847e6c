#include "gtk/software_gl.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace software_gl_test {

namespace fs = std::filesystem;
using shell::gtk::EnvLookup;

EnvLookup env_with(std::map<std::string, std::string> values) {
  return [values](std::string_view name) -> std::optional<std::string> {
    auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

struct DriCase {
  const char* what;
  std::vector<std::string> devices;  // files in the DRM folder; "-" for no folder at all
  std::map<std::string, std::string> env;
  bool software;
};

TEST(SoftwareGl, OnlyARenderNodeGivesAGraphicsDriverUnlessMesaIsToldToRenderInSoftware) {
  const std::vector<DriCase> cases{
      {"no DRM folder (a virtual machine without a GPU)", {"-"}, {}, true},
      {"an empty DRM folder", {}, {}, true},
      {"a display card without a render node", {"card0"}, {}, true},
      {"a render node", {"card0", "renderD128"}, {}, false},
      {"a second GPU's render node", {"by-path", "renderD129"}, {}, false},
      {"Mesa told to render in software", {"renderD128"}, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true},
      {"Mesa's own word for it", {"renderD128"}, {{"LIBGL_ALWAYS_SOFTWARE", "true"}}, true},
      {"Mesa told not to", {"renderD128"}, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, false},
      {"Mesa told not to, in words", {"renderD128"}, {{"LIBGL_ALWAYS_SOFTWARE", "False"}}, false},
  };
  std::string made = (fs::temp_directory_path() / "software-gl-XXXXXX").string();
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const fs::path root = made;
  int n = 0;
  for (const DriCase& c : cases) {
    const fs::path dri = root / std::to_string(n++);
    if (c.devices != std::vector<std::string>{"-"}) {
      fs::create_directories(dri);
      for (const auto& device : c.devices) std::ofstream(dri / device) << "";
    }
    EXPECT_EQ(shell::gtk::gl_in_software(env_with(c.env), dri), c.software) << c.what;
  }
  fs::remove_all(root);
}

}  // namespace software_gl_test
