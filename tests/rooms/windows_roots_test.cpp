#include "rooms/windows_roots.h"

#include <gtest/gtest.h>

#include <map>

namespace selvanite::rooms {
namespace {

using Variables = std::map<std::string, std::string>;

struct RootsCase {
  const char* name;
  Variables variables;
  WindowsRoots roots;
};

class Roots : public testing::TestWithParam<RootsCase> {};

TEST_P(Roots, ComeFromTheEnvironmentOrTheWinePrefix) {
  const auto& vars = GetParam().variables;
  const auto roots = windows_roots([&](const char* name) -> std::optional<std::string> {
    const auto found = vars.find(name);
    if (found == vars.end()) return std::nullopt;
    return found->second;
  });
  EXPECT_EQ(roots.appdata, GetParam().roots.appdata);
  EXPECT_EQ(roots.local_appdata, GetParam().roots.local_appdata);
  EXPECT_EQ(roots.user_profile, GetParam().roots.user_profile);
  EXPECT_EQ(roots.drive_c, GetParam().roots.drive_c);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, Roots,
    testing::Values(
        RootsCase{
            "every_variable_set",
            {{"APPDATA", "/r"}, {"LOCALAPPDATA", "/l"}, {"USERPROFILE", "/u"}, {"WINEPREFIX", "/p"}, {"USER", "me"}},
            {"/r", "/l", "/u", "/p/drive_c"}},
        RootsCase{"wine_prefix",
                  {{"WINEPREFIX", "/p"}, {"USER", "me"}, {"HOME", "/home/me"}},
                  {"/p/drive_c/users/me/AppData/Roaming", "/p/drive_c/users/me/AppData/Local", "/p/drive_c/users/me",
                   "/p/drive_c"}},
        RootsCase{"default_prefix",
                  {{"HOME", "/home/me"}, {"USER", "me"}},
                  {"/home/me/.wine/drive_c/users/me/AppData/Roaming", "/home/me/.wine/drive_c/users/me/AppData/Local",
                   "/home/me/.wine/drive_c/users/me", "/home/me/.wine/drive_c"}},
        RootsCase{"empty_counts_as_unset",
                  {{"APPDATA", ""}, {"WINEPREFIX", "/p"}, {"USER", "me"}},
                  {"/p/drive_c/users/me/AppData/Roaming", "/p/drive_c/users/me/AppData/Local", "/p/drive_c/users/me",
                   "/p/drive_c"}},
        RootsCase{
            "no_prefix", {{"LOCALAPPDATA", "/l"}, {"USER", "me"}}, {std::nullopt, "/l", std::nullopt, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace selvanite::rooms
