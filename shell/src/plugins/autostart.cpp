// Start at logon: an entry in $XDG_CONFIG_HOME/autostart named with the product name, running
// this executable with the launch arguments.
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "plugins/desktop_entry.h"
#include "plugins/xdg_paths.h"
#include "shell/context.h"
#include "shell/plugins.h"

namespace shell {
namespace {

class AutostartPlugin final : public Autostart {
 public:
  explicit AutostartPlugin(std::vector<std::string> launch_args) : m_args(std::move(launch_args)) {}

  Result<void> start(const AppHandle& app) override {
    m_product = app.context().product_name;
    return {};
  }

  Result<void> enable() override {
    auto path = entry_path();
    if (!path) return std::unexpected(path.error());
    auto exe = plugins::executable_path();
    if (!exe) return std::unexpected(exe.error());
    std::vector<std::string> command{exe->string()};
    command.insert(command.end(), m_args.begin(), m_args.end());
    auto exec = plugins::exec_value(command);
    if (!exec) return std::unexpected(exec.error());
    const std::string entry = plugins::render_desktop_entry({
        {"Type", "Application"},
        {"Version", "1.0"},
        {"Name", plugins::escape_string_value(m_product)},
        {"Comment", plugins::escape_string_value(m_product + " startup script")},
        {"Exec", *exec},
        {"StartupNotify", "false"},
        {"Terminal", "false"},
        {"X-GNOME-Autostart-enabled", "true"},
    });
    return plugins::write_file_atomically(*path, entry, 0644);
  }

  Result<void> disable() override {
    auto path = entry_path();
    if (!path) return std::unexpected(path.error());
    std::error_code error;
    std::filesystem::remove(*path, error);
    if (error) return selvanite::fail("cannot remove " + path->string() + ": " + error.message());
    return {};
  }

  [[nodiscard]] Result<bool> is_enabled() const override {
    auto path = entry_path();
    if (!path) return std::unexpected(path.error());
    std::error_code error;
    const bool exists = std::filesystem::is_regular_file(*path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
      return selvanite::fail("cannot read " + path->string() + ": " + error.message());
    }
    return exists;
  }

  bool handle(PluginCall& call) override {
    Result<Json> answer;
    if (call.command == "enable") answer = as_json(enable());
    else if (call.command == "disable") answer = as_json(disable());
    else if (call.command == "is_enabled") answer = as_json(is_enabled());
    else return false;
    if (answer) call.responder.answer(*answer);
    else call.responder.reject(answer.error().text);
    return true;
  }

 private:
  static Result<Json> as_json(Result<void> result) {
    if (!result) return std::unexpected(result.error());
    return Json(nullptr);
  }
  static Result<Json> as_json(Result<bool> result) {
    if (!result) return std::unexpected(result.error());
    return Json(*result);
  }

  [[nodiscard]] Result<std::filesystem::path> entry_path() const {
    if (m_product.empty() || m_product.find('/') != std::string::npos || m_product == "." || m_product == "..") {
      return selvanite::fail("no start-up entry name: the product name is \"" + m_product + "\"");
    }
    auto config = plugins::config_home();
    if (!config) return std::unexpected(config.error());
    return *config / "autostart" / (m_product + ".desktop");
  }

  std::vector<std::string> m_args;
  std::string m_product;
};

}  // namespace

std::unique_ptr<Autostart> make_autostart(std::vector<std::string> launch_args) {
  return std::make_unique<AutostartPlugin>(std::move(launch_args));
}

}  // namespace shell
