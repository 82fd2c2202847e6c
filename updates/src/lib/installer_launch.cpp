#include "updates/installer_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "base/error.h"
#include "updates/semver.h"
#include "updates/updates_paths.h"

extern char** environ;

namespace selvanite::updates {
namespace {

// Writes the file into a fresh private folder; on any failure nothing of it stays behind.
Result<std::filesystem::path> write_installer(const std::filesystem::path& folder, std::string_view stem,
                                              const std::string& version, const MemoryFile& bytes) {
  std::string pattern = (folder / (std::string(stem) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail("cannot create a private folder in " + folder.string() + ": " + os_error_text(errno));
  }
  const std::filesystem::path own_folder = pattern;
  const std::filesystem::path file = own_folder / (std::string(stem) + "-" + version + ".run");
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) {
    const int error = errno;
    ::rmdir(own_folder.c_str());
    return fail("cannot create " + file.string() + ": " + os_error_text(error));
  }
  // The kernel copies the in-memory file: the bytes do not pass through the program again.
  auto written = bytes.copy_to(fd);
  if (::close(fd) != 0 && written) written = fail(os_error_text(errno));
  if (!written) {
    ::unlink(file.c_str());
    ::rmdir(own_folder.c_str());
    return fail("cannot write " + file.string() + ": " + written.error().text);
  }
  return file;
}

// /bin/sh FILE ARGS in a session of its own, standard streams on /dev/null, every other
// descriptor closed and every signal at its default; a thread of its own reaps it.
Result<void> start_detached(const std::filesystem::path& file, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv_text{"/bin/sh", file.string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (std::string& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return fail("cannot start /bin/sh " + file.string() + ": " + os_error_text(spawned));
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No reaper: the installer stays a zombie once it ends, until this program ends too.
  }
  return {};
}

}  // namespace

std::vector<std::string> installer_arguments(bool restart) {
  if (restart) return {"/P", "/UPDATE", "/R"};
  return {"/S", "/UPDATE"};
}

std::filesystem::path temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && tmpdir[0] != '\0' ? std::filesystem::path(tmpdir) : std::filesystem::path("/tmp");
}

Result<std::filesystem::path> launch_installer_in(const std::filesystem::path& folder, std::string_view stem,
                                                  std::string_view version, const MemoryFile& bytes, bool restart) {
  auto parsed = parse_version(version);
  if (!parsed) return fail("the version `" + std::string(version) + "` is not a semantic version");
  auto file = write_installer(folder, stem, parsed->text(), bytes);
  if (!file) return file;
  if (auto started = start_detached(*file, installer_arguments(restart)); !started) {
    return std::unexpected(started.error());
  }
  return file;
}

Result<std::filesystem::path> launch_installer(std::string_view version, const MemoryFile& bytes, bool restart) {
  const UpdatesPaths* paths = updates_paths().get();
  const std::string stem = paths ? paths->installer_stem : fallback_installer_stem;
  return launch_installer_in(temporary_folder(), stem, version, bytes, restart);
}

}  // namespace selvanite::updates
