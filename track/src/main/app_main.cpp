#include "main/app_main.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "base/log.h"
#include "config/app_context.h"
#include "config/pages.h"
#include "main/dispatcher.h"
#include "main/second_instance.h"
#include "main/setup.h"
#include "main/shortcut_handler.h"
#include "shell/builder.h"
#include "shell/plugins.h"
#include "shell/thread.h"

namespace selvanite::app {
namespace {

constexpr int startup_failure = 101;

// Builds the configuration on a thread with an 8 MiB stack and waits for it.
std::optional<shell::Context> build_configuration() {
  std::optional<shell::Context> context;
  bool failed = false;
  auto ran = shell::run_on_thread(
      [&] {
        try {
          context = config::app_context(config::embedded_pages());
        } catch (...) {
          failed = true;
        }
      },
      shell::config_stack_size);
  if (!ran) {
    const std::string& text = ran.error().text;
    write_stderr_line(
        text.starts_with(shell::join_failure_prefix) ? text : "unable to create thread with 8MiB stack: " + text);
    return std::nullopt;
  }
  if (failed || !context) {
    write_stderr_line("the generated configuration panicked during creation");
    return std::nullopt;
  }
  return context;
}

}  // namespace

int app_main(std::vector<std::string> args) {
  shell::Builder builder;
  builder.plugin(shell::make_single_instance(on_second_instance))
      .plugin(shell::make_deep_link())
      .plugin(shell::make_opener())
      .plugin(shell::make_dialog())
      .plugin(shell::make_notification())
      .plugin(shell::make_autostart({"--minimized"}))
      .plugin(shell::make_updater())
      .plugin(shell::make_global_shortcut(on_shortcut));
  builder.setup(setup).invoke_handler(invoke_handler);

  std::optional<shell::Context> context = build_configuration();
  if (!context) return startup_failure;
  context->automation = std::ranges::find(args, automation_argument) != args.end();
  return builder.run(std::move(*context), std::move(args));
}

}  // namespace selvanite::app
