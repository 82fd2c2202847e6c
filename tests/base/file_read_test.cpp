#include "base/file_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace selvanite;
namespace fs = std::filesystem;

TEST(ReadRegularFile, OnlyRegularFilesUpToTheCap) {
  std::string pattern = (fs::temp_directory_path() / "selv-read-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path path = dir / "file";
  auto write = [&](std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<std::string> content;  // none: an error
    bool missing = false;
    std::string why;
  };
  const Case cases[] = {
      {"nothing there", [] {}, std::nullopt, true, "No such file or directory"},
      {"empty", [&] { write(""); }, "", false, ""},
      {"at the cap", [&] { write("12345678"); }, "12345678", false, ""},
      {"over the cap", [&] { write("123456789"); }, std::nullopt, false, "it is larger than 8 bytes"},
      {"a link to a file",
       [&] {
         write("abc");
         fs::rename(path, dir / "target");
         fs::create_symlink(dir / "target", path);
       },
       "abc", false, ""},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, std::nullopt, false, "it is a pipe"},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", path); }, std::nullopt, false,
       "it is a device"},
      {"a folder", [&] { fs::create_directory(path); }, std::nullopt, false, "it is a folder"},
      {"a dangling link", [&] { fs::create_symlink(dir / "nowhere", path); }, std::nullopt, true,
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path);
    fs::remove_all(dir / "target");
    c.arrange();
    const auto read = read_regular_file(path, 8);
    ASSERT_EQ(read.has_value(), c.content.has_value()) << (read ? *read : read.error().text);
    if (read) {
      EXPECT_EQ(*read, *c.content);
    } else {
      EXPECT_EQ(read.error().missing, c.missing);
      EXPECT_EQ(read.error().text, c.why);
    }
  }
  fs::remove_all(dir);
}
