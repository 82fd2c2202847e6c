#pragma once
// Runs the Win32 table program (wine_table.c, built with MinGW) under Wine for a test: a copy of
// the .exe under a room's executable name ("Winamax.exe", "PokerStars.exe"), in a prefix that
// wineboot makes once per test process, on a given X display. The table reports to a log file and
// takes commands from a file it keeps reading.
//
//   auto prefix = tools::WinePrefix::make(session.display());   // ~30 s: once per test process
//   auto table = tools::WineTable::start(*prefix, {.executable_name = "Winamax.exe",
//                                                  .title = "Winamax Lyon 1"});
//   table->expect("ready");
//   table->send("flash");
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/leftovers.h"
#include "support/process.h"

namespace tools {

// A Wine prefix of its own (WINEPREFIX in a temporary folder), made by `wineboot -i` without the
// Mono and Gecko installers, its programs run on one X display. Its wine server ends with it.
class WinePrefix {
 public:
  // Makes the prefix; none (with the reason on standard error) when wineboot fails.
  [[nodiscard]] static std::unique_ptr<WinePrefix> make(const std::string& display);
  // A prefix of its own copied from a made one (a second wineboot would take as long again), with
  // its own wine server; none (with the reason on standard error) when the copy fails.
  [[nodiscard]] static std::unique_ptr<WinePrefix> copy_of(const WinePrefix& prefix);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
  // The environment of Wine programs in this prefix: WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES,
  // DISPLAY and the test process's own.
  [[nodiscard]] const selv_test::Environment& environment() const { return m_environment; }
  // How long wineboot (or the copy) took.
  [[nodiscard]] std::chrono::milliseconds boot_time() const { return m_boot_time; }

 private:
  WinePrefix() : m_folder("selv-wine-") {}

  selv_test::TempFolder m_folder;
  std::filesystem::path m_path;
  selv_test::Environment m_environment;
  std::unique_ptr<selv_test::Process> m_boot;  // its group holds the services wineboot started
  std::chrono::milliseconds m_boot_time{};
};

class WineTable {
 public:
  struct Options {
    // The file name of the copy that runs: the room's executable.
    std::string executable_name = "Winamax.exe";
    std::string title = "Winamax Lyon 1";
    // WS_POPUP (a client that draws its own title bar) rather than WS_OVERLAPPEDWINDOW.
    bool borderless = false;
    // The client area.
    int width = 800;
    int height = 550;
    // The file that `hand` appends to; empty: one in the table's own folder.
    std::filesystem::path hands{};
  };

  // Starts a copy; none (with the reason on standard error) when it cannot.
  [[nodiscard]] static std::unique_ptr<WineTable> start(const WinePrefix& prefix, const Options& options);
  // Asks the table to quit, and ends its process group when it does not.
  ~WineTable();
  WineTable(const WineTable&) = delete;
  WineTable& operator=(const WineTable&) = delete;

  [[nodiscard]] pid_t pid() const { return m_process->pid(); }
  // The path of the running copy, and the file that `hand` appends to.
  [[nodiscard]] const std::filesystem::path& path() const { return m_exe; }
  [[nodiscard]] const std::filesystem::path& hands() const { return m_hands; }

  // One command: "flash", "hand", "fill X Y WIDTH HEIGHT RRGGBB" or "quit".
  void send(const std::string& command);
  // Waits for the first log line that begins with `prefix` and has not matched before; any line,
  // also one that was written before the call. Each line matches once.
  std::optional<std::string> expect(const std::string& prefix,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Every log line so far.
  [[nodiscard]] std::vector<std::string> lines();
  // Wine's own output, for failure messages.
  [[nodiscard]] std::string output() const { return m_process->log_text(); }

 private:
  WineTable() : m_folder("selv-wine-table-") {}
  void read_log();

  selv_test::TempFolder m_folder;
  std::filesystem::path m_exe;
  std::filesystem::path m_log;
  std::filesystem::path m_commands;
  std::filesystem::path m_hands;
  std::unique_ptr<selv_test::Process> m_process;
  std::size_t m_log_read = 0;
  std::string m_partial;
  std::vector<std::string> m_lines;
  std::vector<bool> m_matched;
};

}  // namespace tools
