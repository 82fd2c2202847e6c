#pragma once
// Runs the fake table client for a test: a copy of the program under a chosen file name (so that
// its /proc/PID/exe reads like a real client's), optionally started with another argv[0] (a
// Windows path, for the Wine case), driven over its standard input and read from its output.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tools {

class FakeTableClient {
 public:
  struct Options {
    // The file name of the copy that runs ("PokerStars.exe", "wine64-preloader", ...).
    std::string executable_name = "fake_table_client";
    // argv[0] of the process; empty: the copy's path.
    std::string argv0;
    // WM_CLASS instance; empty: the client's default (the executable's file name).
    std::string class_instance;
    // The X display; empty: the test's $DISPLAY.
    std::string display;
  };

  // Starts a copy; none (with the reason on standard error) when it cannot.
  [[nodiscard]] static std::unique_ptr<FakeTableClient> start(const Options& options);
  ~FakeTableClient();
  FakeTableClient(const FakeTableClient&) = delete;
  FakeTableClient& operator=(const FakeTableClient&) = delete;

  [[nodiscard]] pid_t pid() const { return m_pid; }
  // The path of the running copy.
  [[nodiscard]] const std::string& path() const { return m_path; }

  void send(const std::string& command);
  // Opens a window and waits for it; its X window id, or 0 on failure.
  std::uint64_t open(const std::string& name, int width, int height, const std::string& title);
  // Opens an unmanaged (override-redirect) window there and waits for it; its id, or 0.
  std::uint64_t popup(const std::string& name, int x, int y, int width, int height);
  // Waits until the client has sent everything to the X server.
  bool sync();
  // Waits for the first report line that begins with `prefix` and has not matched before; any
  // line, also one that arrived before the call. Each line matches once.
  std::optional<std::string> expect(const std::string& prefix,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Every report line so far.
  [[nodiscard]] std::vector<std::string> lines();
  // Ends the client (closes its input, then waits for it).
  void stop();

 private:
  FakeTableClient() = default;
  // Reads what is there, waiting at most until the deadline for more; false at the end of output.
  bool read_more(std::chrono::steady_clock::time_point deadline);

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_dir;
  std::string m_path;
  std::string m_buffer;
  std::vector<std::string> m_lines;
  std::vector<bool> m_matched;  // per line: already given out by expect()
};

}  // namespace tools
