// The builder: the invoke key, the plugins in registration order, and the run of the application
// on the GTK event loop.
#include "shell/builder.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <exception>

#include "base/log.h"
#include "gtk/gtk_app.h"
#include "gtk/gtk_window.h"
#include "gtk/invoke_key.h"
#include "gtk/software_gl.h"
#include "gtk/x_errors.h"

namespace shell {
namespace {

constexpr int startup_failure = 101;

int build_failure(const std::string& text) {
  selvanite::write_stderr_line("error while running Selvanite: " + text);
  return startup_failure;
}

// Creates the configured windows, then runs the setup step once; a failure of either ends the
// application with the start-up failure code.
void start_application(gtk::GtkApp& app, const AppHandle& handle, const SetupHook& setup) {
  for (const WindowOptions& options : app.context().windows) {
    if (auto built = app.create_window(options); !built) {
      build_failure(built.error().text);
      app.exit(startup_failure);
      return;
    }
  }
  if (!setup) return;
  Result<void> done;
  try {
    done = setup(handle);
  } catch (const std::exception& error) {
    done = selvanite::fail(error.what());
  } catch (...) {
    done = selvanite::fail("unknown exception");
  }
  if (!done) {
    selvanite::write_stderr_line("Failed to setup app: error encountered during setup hook: " + done.error().text);
    app.exit(startup_failure);
  }
}

// Mesa keeps compiled shaders in a file under ~/.cache that it maps into memory; on a full disk
// the first write into the mapping ends the web process with SIGBUS, and the window's page with
// it. Set before anything starts a thread or a process: the web processes take this environment.
void keep_shader_cache_off() {
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);  // NOLINT(concurrency-mt-unsafe): no other thread yet
}

}  // namespace

Builder::Builder() {
  // Without randomness no page could ever be trusted: the key stays empty and every request is
  // refused, and the run reports the failure.
  if (auto key = gtk::make_invoke_key()) m_invoke_key = std::move(*key);
}

Builder& Builder::setup(SetupHook hook) {
  m_setup = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  m_invoke = std::move(handler);
  return *this;
}

int Builder::run(Context context, std::vector<std::string> args) {
  if (m_invoke_key.empty()) {
    auto key = gtk::make_invoke_key();
    if (!key) return build_failure(key.error().text);
    m_invoke_key = std::move(*key);
  }
  keep_shader_cache_off();
  gtk::paint_on_processor_without_graphics_driver();
  auto app = std::make_shared<gtk::GtkApp>(std::move(context), std::move(args), m_invoke_key);
  app->adopt_plugins(std::move(m_plugins), std::move(m_invoke));
  const AppHandle handle(app);

  // Plugins start in registration order, before any window; one of them may end the launch here
  // (a second launch that handed over).
  for (const auto& registered : app->plugins()) {
    Result<void> started;
    try {
      started = registered.plugin->start(handle);
    } catch (const std::exception& error) {
      started = selvanite::fail(error.what());
    }
    if (!started) return build_failure(started.error().text);
    if (auto code = app->exit_requested()) return *code;
  }

  if (!gtk_init_check(nullptr, nullptr)) return build_failure("cannot open the display");
  gtk::install_x_error_handler();
  if (auto web = app->init_web(); !web) return build_failure(web.error().text);

  const SetupHook setup = std::move(m_setup);
  return app->run_loop([&app = *app, handle, setup] { start_application(app, handle, setup); });
}

}  // namespace shell
