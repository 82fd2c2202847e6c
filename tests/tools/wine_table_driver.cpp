#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "support/eventually.h"
#include "tools/wine_table.h"

namespace tools {
namespace {

using std::chrono::milliseconds;

// The path as Wine's programs name it: the Z: drive is the Unix root.
std::string windows_path(const std::filesystem::path& path) {
  std::string text = "Z:" + path.string();
  std::ranges::replace(text, '/', '\\');
  return text;
}

}  // namespace

std::unique_ptr<WinePrefix> WinePrefix::make(const std::string& display) {
  try {
    std::unique_ptr<WinePrefix> prefix(new WinePrefix());
    // Wine makes the folder itself; one made for it must be its user's.
    prefix->m_path = prefix->m_folder.path() / "prefix";
    prefix->m_environment = selv_test::current_environment();
    prefix->m_environment["WINEPREFIX"] = prefix->m_path.string();
    prefix->m_environment["WINEDEBUG"] = "-all";
    // No Mono or Gecko: their installers would ask on screen and wait.
    prefix->m_environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    prefix->m_environment["DISPLAY"] = display;
    const auto begun = std::chrono::steady_clock::now();
    prefix->m_boot =
        std::make_unique<selv_test::Process>(std::vector<std::string>{WINE_LOADER, "wineboot", "-i"},
                                             prefix->m_environment, prefix->m_folder.path() / "wineboot.log");
    const auto code = prefix->m_boot->wait(std::chrono::minutes(3));
    prefix->m_boot_time = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - begun);
    if (code != 0) {
      std::cerr << "wine prefix: wineboot " << (code ? "ended with " + std::to_string(*code) : "took too long") << ": "
                << prefix->m_boot->log_text() << '\n';
      return nullptr;
    }
    return prefix;
  } catch (const std::exception& e) {
    std::cerr << "wine prefix: " << e.what() << '\n';
    return nullptr;
  }
}

std::unique_ptr<WinePrefix> WinePrefix::copy_of(const WinePrefix& made) {
  try {
    std::unique_ptr<WinePrefix> prefix(new WinePrefix());
    prefix->m_path = prefix->m_folder.path() / "prefix";
    const auto begun = std::chrono::steady_clock::now();
    // The drive letters are links (c: to ../drive_c, z: to /): copied as links.
    std::filesystem::copy(made.m_path, prefix->m_path,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    prefix->m_boot_time = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - begun);
    prefix->m_environment = made.m_environment;
    prefix->m_environment["WINEPREFIX"] = prefix->m_path.string();
    return prefix;
  } catch (const std::exception& e) {
    std::cerr << "wine prefix: copy: " << e.what() << '\n';
    return nullptr;
  }
}

WinePrefix::~WinePrefix() {
  // The wine server lingers a while after its last program; the folder goes with it.
  try {
    selv_test::Process kill({WINE_SERVER, "-k"}, m_environment, {});
    (void)kill.wait(std::chrono::seconds(10));
  } catch (const std::exception& e) {
    std::cerr << "wine prefix: wineserver -k: " << e.what() << '\n';
  }
  m_boot.reset();
}

std::unique_ptr<WineTable> WineTable::start(const WinePrefix& prefix, const Options& options) {
  try {
    std::unique_ptr<WineTable> table(new WineTable());
    const std::filesystem::path& folder = table->m_folder.path();
    table->m_exe = folder / options.executable_name;
    table->m_log = folder / "table.log";
    table->m_commands = folder / "commands";
    table->m_hands = options.hands.empty() ? folder / "hands.txt" : options.hands;
    // A copy, not a link: Wine names the process after the path it was started with.
    std::filesystem::copy_file(WINE_TABLE_EXE, table->m_exe);
    std::ofstream(table->m_commands).close();
    std::vector<std::string> argv{WINE_LOADER,  table->m_exe.string(),
                                  "--title",    options.title,
                                  "--log",      windows_path(table->m_log),
                                  "--commands", windows_path(table->m_commands),
                                  "--hands",    windows_path(table->m_hands),
                                  "--size",     std::to_string(options.width) + "x" + std::to_string(options.height)};
    if (options.borderless) argv.emplace_back("--borderless");
    table->m_process = std::make_unique<selv_test::Process>(argv, prefix.environment(), folder / "wine.log");
    return table;
  } catch (const std::exception& e) {
    std::cerr << "wine table: " << e.what() << '\n';
    return nullptr;
  }
}

WineTable::~WineTable() {
  if (m_process == nullptr) return;
  send("quit");
  if (!m_process->wait(std::chrono::seconds(5))) m_process->stop(std::chrono::seconds(1));
}

void WineTable::send(const std::string& command) {
  std::ofstream commands(m_commands, std::ios::app);
  commands << command << '\n';
}

void WineTable::read_log() {
  std::ifstream log(m_log, std::ios::binary);
  if (!log) return;
  log.seekg(static_cast<std::streamoff>(m_log_read));
  std::ostringstream more;
  more << log.rdbuf();
  const std::string text = more.str();
  m_log_read += text.size();
  m_partial += text;
  std::size_t end = 0;
  while ((end = m_partial.find('\n')) != std::string::npos) {
    m_lines.push_back(m_partial.substr(0, end));
    m_matched.push_back(false);
    m_partial.erase(0, end + 1);
  }
}

std::optional<std::string> WineTable::expect(const std::string& prefix, milliseconds timeout) {
  std::optional<std::string> found;
  selv_test::eventually(
      [&] {
        read_log();
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
          if (!m_matched[i] && m_lines[i].starts_with(prefix)) {
            m_matched[i] = true;
            found = m_lines[i];
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

std::vector<std::string> WineTable::lines() {
  read_log();
  return m_lines;
}

}  // namespace tools
