#include "temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace selvanite::rooms::testing {

namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "selv-rooms-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_root = pattern;
  fs::permissions(m_root, fs::perms(0755));
}

TempTree::~TempTree() {
  // Give back every right first so that a locked folder can be removed.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(m_root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms(0755), ec);
  }
  fs::remove_all(m_root, ec);
}

fs::path TempTree::dir(std::string_view relative) const {
  const fs::path path = at(relative);
  fs::create_directories(path);
  return path;
}

fs::path TempTree::file(std::string_view relative, std::string_view content, std::time_t mtime) const {
  const fs::path path = at(relative);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  const timespec times[2] = {{mtime, 0}, {mtime, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
  return path;
}

fs::path TempTree::link(std::string_view relative, const fs::path& target) const {
  const fs::path path = at(relative);
  fs::create_directories(path.parent_path());
  fs::create_symlink(target, path);
  return path;
}

std::string run_unprivileged(const std::function<std::string()>& work) {
  if (geteuid() != 0) return work();
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const std::string out = work();
    const ssize_t written = write(pipe_fds[1], out.data(), out.size());
    _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 3);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

}  // namespace selvanite::rooms::testing
