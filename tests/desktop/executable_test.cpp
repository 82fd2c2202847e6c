#include "desktop/executable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>

namespace desktop {
namespace {

using namespace std::string_literals;

TEST(WineLoader, KnownByTheFileName) {
  const struct {
    const char* path;
    bool loader;
  } cases[] = {
      {"/usr/lib/wine/wine64-preloader", true},
      {"/usr/bin/wine-preloader", true},
      {"/opt/wine-staging/bin/wine64", true},
      {"/usr/bin/wine", true},
      {"wine64-preloader", true},
      {"/usr/lib/wine/wine64-preloader (deleted)", true},
      {"/usr/bin/winecfg", false},
      {"/usr/bin/wineserver", false},
      {"/home/p/PokerStars.exe", false},
      {"/usr/bin/wine64/other", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_wine_loader(c.path), c.loader) << c.path;
  }
}

TEST(ExecutableOf, NativePathOrTheWindowsPathOfAWineProgram) {
  const struct {
    const char* name;
    ProcessImage image;
    std::string executable;
  } cases[] = {
      {"native", {"/opt/poker/PokerStars.exe", "/opt/poker/PokerStars.exe\0--x\0"s}, "/opt/poker/PokerStars.exe"},
      {"native_deleted", {"/opt/poker/Winamax (deleted)", ""}, "/opt/poker/Winamax"},
      {"wine_argv0",
       {"/usr/lib/wine/wine64-preloader", "C:\\Program Files\\PokerStars\\PokerStars.exe\0/S\0"s},
       "C:\\Program Files\\PokerStars\\PokerStars.exe"},
      {"wine_not_yet_rewritten",
       {"/usr/bin/wine64", "/usr/bin/wine64\0C:\\Winamax\\Winamax.exe\0"s},
       "C:\\Winamax\\Winamax.exe"},
      {"wine_loader_named_in_windows_form",
       {"/usr/bin/wine", "Z:\\usr\\bin\\wine\0C:\\iPoker\\PokerClient.exe\0"s},
       "C:\\iPoker\\PokerClient.exe"},
      {"wine_without_arguments", {"/usr/lib/wine/wine-preloader", ""}, ""},
      {"wine_only_itself", {"/usr/bin/wine", "/usr/bin/wine\0"s}, ""},
      {"unreadable", {"", ""}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(executable_of(c.image), c.executable) << c.name;
  }
}

TEST(ReadProcessImage, ReadsThisProcessAndRefusesBadIds) {
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
  ASSERT_GT(length, 0);
  const auto image = read_process_image(static_cast<std::int32_t>(::getpid()));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->exe, std::string(self.data(), static_cast<std::size_t>(length)));
  EXPECT_TRUE(image->cmdline.empty()) << "arguments are read only for a Wine loader";
  for (const std::int32_t pid : {0, -1, 0x7ffffff0}) {
    EXPECT_FALSE(read_process_image(pid).has_value()) << pid;
  }
}

}  // namespace
}  // namespace desktop
