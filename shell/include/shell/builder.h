#pragma once
// Assembles the application: plugins in registration order, the setup step, the command handler.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "shell/app.h"
#include "shell/command.h"
#include "shell/context.h"
#include "shell/plugin.h"

namespace shell {

using SetupHook = std::function<Result<void>(const AppHandle& app)>;

class Builder {
 public:
  // Makes the invoke key: 16 random bytes, Z85-encoded.
  Builder();

  template <class P>
  Builder& plugin(std::unique_ptr<P> plugin) {
    m_plugins.push_back({typeid(P), std::unique_ptr<Plugin>(plugin.release())});
    return *this;
  }
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(InvokeHandler handler);

  [[nodiscard]] const std::string& invoke_key() const { return m_invoke_key; }

  // Builds the application and runs the event loop on this thread; returns the exit code.
  // A failure to build writes "error while running Selvanite: ..." and returns 101; a setup
  // failure writes "Failed to setup app: ..." and returns 101.
  int run(Context context, std::vector<std::string> args);

  struct Registered {
    std::type_index type;
    std::unique_ptr<Plugin> plugin;
  };

 private:
  std::string m_invoke_key;
  std::vector<Registered> m_plugins;
  SetupHook m_setup;
  InvokeHandler m_invoke;
};

}  // namespace shell
