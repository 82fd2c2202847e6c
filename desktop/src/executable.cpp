#include "desktop/executable.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>

namespace desktop {
namespace {

constexpr std::string_view deleted_mark = " (deleted)";

std::string_view file_name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view argument(std::string_view cmdline, std::size_t index) {
  for (std::size_t i = 0; i < index; ++i) {
    const auto end = cmdline.find('\0');
    if (end == std::string_view::npos) {
      return {};
    }
    cmdline.remove_prefix(end + 1);
  }
  return cmdline.substr(0, cmdline.find('\0'));
}

// A Wine program's own path, or its base name as a Windows path.
bool is_wine_loader_name(std::string_view arg) {
  const auto sep = arg.find_last_of("/\\");
  return is_wine_loader(sep == std::string_view::npos ? arg : arg.substr(sep + 1));
}

}  // namespace

bool is_wine_loader(std::string_view path) {
  if (path.ends_with(deleted_mark)) {
    path.remove_suffix(deleted_mark.size());
  }
  const std::string_view name = file_name(path);
  return name == "wine" || name == "wine64" || name == "wine-preloader" || name == "wine64-preloader";
}

std::string executable_of(const ProcessImage& image) {
  std::string_view exe = image.exe;
  if (exe.ends_with(deleted_mark)) {
    exe.remove_suffix(deleted_mark.size());
  }
  if (!is_wine_loader(exe)) {
    return std::string(exe);
  }
  for (std::size_t index : {0u, 1u}) {
    const std::string_view arg = argument(image.cmdline, index);
    if (!arg.empty() && !is_wine_loader_name(arg)) {
      return std::string(arg);
    }
  }
  return {};
}

std::optional<ProcessImage> read_process_image(std::int32_t pid) {
  if (pid <= 0) {
    return std::nullopt;
  }
  const std::string dir = "/proc/" + std::to_string(pid);
  std::array<char, 4096> buffer{};
  const ssize_t length = ::readlink((dir + "/exe").c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return std::nullopt;
  }
  ProcessImage image;
  image.exe.assign(buffer.data(), static_cast<std::size_t>(length));
  if (!is_wine_loader(image.exe)) {
    return image;
  }
  const int fd = ::open((dir + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return image;
  }
  // argv[0] and argv[1] are all we look at; 64 KiB holds any sane pair.
  while (image.cmdline.size() < 65536) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) {
      break;
    }
    image.cmdline.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return image;
}

}  // namespace desktop
