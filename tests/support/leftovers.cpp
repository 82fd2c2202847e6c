#include "support/leftovers.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>

namespace selv_test {
namespace {

// The watcher: reads "+group N", "-group N", "+folder PATH", "-folder PATH" lines until the test
// process is gone (end of input), then acts on what is still listed. It ignores the signals that
// end a terminal's foreground jobs.
constexpr const char* watcher_script = R"SH(
trap '' INT TERM HUP QUIT PIPE
set -f
nl='
'
groups=
folders=
without() {
  rest=
  IFS=$nl
  for entry in $1; do
    [ "$entry" = "$2" ] || rest=$rest$entry$nl
  done
  unset IFS
}
while IFS= read -r line; do
  case $line in
    '+group '*) groups=$groups${line#+group }$nl ;;
    '-group '*) without "$groups" "${line#-group }"; groups=$rest ;;
    '+folder '*) folders=$folders${line#+folder }$nl ;;
    '-folder '*) without "$folders" "${line#-folder }"; folders=$rest ;;
  esac
done
IFS=$nl
if [ -n "$groups" ]; then
  for group in $groups; do kill -TERM "-$group" 2>/dev/null; done
  sleep 1
  for group in $groups; do kill -KILL "-$group" 2>/dev/null; done
fi
for folder in $folders; do rm -rf -- "$folder"; done
)SH";

std::mutex g_mutex;
int g_socket = -1;
bool g_started = false;

// Starts the watcher once; the socket to it, or -1 when it could not start (then nothing is
// cleaned up after a killed test, and the tests still run).
int watcher() {
  if (g_started) return g_socket;
  g_started = true;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  // Prepared before the fork: the children only make async-signal-safe calls.
  const char* const argv[] = {"/bin/sh", "-c", watcher_script, "selv-test-leftovers", nullptr};
  const char* const envp[] = {"PATH=/usr/bin:/bin", nullptr};
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t middle = ::fork();
  if (middle == 0) {
    // A session of its own, and a grandchild whose parent is gone at once: no signal to the
    // test's process group or terminal reaches it, and no one ending the test's process tree
    // (CTest on a timeout) finds it among the test's descendants.
    ::setsid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(ends[1], STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::close_range(3, ~0U, 0);
      ::execve(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(envp));
      ::_exit(127);
    }
    ::_exit(pid > 0 ? 0 : 1);
  }
  ::close(null);
  ::close(ends[1]);
  int status = 0;
  if (middle < 0 || ::waitpid(middle, &status, 0) != middle || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ::close(ends[0]);
    return -1;
  }
  g_socket = ends[0];
  return g_socket;
}

void tell(const std::string& line) {
  const std::string text = line + "\n";
  const std::lock_guard lock(g_mutex);
  const int socket = watcher();
  std::size_t sent = 0;
  while (socket >= 0 && sent < text.size()) {
    // No SIGPIPE should the watcher be gone.
    const ssize_t n = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

void end_group_at_exit(pid_t group) {
  if (group > 1) tell("+group " + std::to_string(group));
}

void group_ended(pid_t group) {
  if (group > 1) tell("-group " + std::to_string(group));
}

void remove_folder_at_exit(const std::filesystem::path& folder) {
  if (folder.is_absolute()) tell("+folder " + folder.string());
}

void folder_removed(const std::filesystem::path& folder) {
  if (folder.is_absolute()) tell("-folder " + folder.string());
}

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder " + pattern);
  m_path = pattern;
  remove_folder_at_exit(m_path);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
  folder_removed(m_path);
}

}  // namespace selv_test
