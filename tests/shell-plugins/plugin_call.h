#pragma once
// Calls a plugin's page command the way the shell does and keeps the answer.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/plugin.h"

namespace plugins_test {

struct Answer {
  bool ok = false;
  shell::Json value;  // the answer or the rejection
};

class CallRecorder {
 public:
  // Handles one call; false when the plugin does not know the command.
  bool call(shell::Plugin& plugin, const shell::AppHandle& app, std::string_view command, const shell::Json& args,
            std::string window = "main") {
    shell::Responder responder([this](bool ok, std::string text) {
      m_answers.push_back({ok, shell::Json::parse(text)});
    });
    const std::vector<shell::PermissionEntry> entries;
    shell::PluginCall plugin_call{command, args, entries, std::move(window), app, responder};
    return plugin.handle(plugin_call);
  }
  [[nodiscard]] const std::vector<Answer>& answers() const { return m_answers; }
  [[nodiscard]] std::optional<Answer> last() const {
    if (m_answers.empty()) return std::nullopt;
    return m_answers.back();
  }

 private:
  std::vector<Answer> m_answers;
};

}  // namespace plugins_test
