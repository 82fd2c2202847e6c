// The single-instance plugin: the first launch claims the identifier and serves later launches;
// a later launch hands its arguments and working directory over and ends with exit code 0.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/log.h"
#include "plugins/launch_channel.h"
#include "shell/context.h"
#include "shell/plugins.h"

namespace shell {
namespace {

constexpr std::chrono::milliseconds hand_over_timeout{5000};

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceHandler handler) : m_handler(std::move(handler)) {}

  // The listener stops before the claim is released.
  ~SingleInstancePlugin() override { m_listener.reset(); }

  [[nodiscard]] std::string_view name() const override { return "single-instance"; }

  Result<void> start(const AppHandle& app) override {
    const std::string& identifier = app.context().identifier;
    auto folder = plugins::claim_folder(identifier);
    if (!folder) return fail_start(folder.error());
    const auto paths = plugins::claim_paths(*folder, identifier);
    auto claim = plugins::InstanceClaim::take(paths);
    if (!claim) return fail_start(claim.error());

    if (!claim->has_value()) {
      std::error_code error;
      plugins::LaunchMessage message{app.args(), std::filesystem::current_path(error).string()};
      auto handed = plugins::hand_over(paths.socket, message, hand_over_timeout);
      if (!handed) return fail_start(handed.error());
      std::fflush(nullptr);
      // The second instance leaves before it has started anything; no other thread calls exit.
      std::exit(0);  // NOLINT(concurrency-mt-unsafe)
    }

    m_claim.emplace(std::move(**claim));
    auto listener = plugins::LaunchListener::start(
        m_claim->listening_socket(), {getuid()}, [app, handler = m_handler](plugins::LaunchMessage message) {
          return app
              .run_on_main_thread([app, handler, message = std::move(message)]() mutable {
                if (handler) handler(app, std::move(message.args), std::move(message.cwd));
              })
              .has_value();
        });
    if (!listener) return fail_start(listener.error());
    m_listener = std::move(*listener);
    return {};
  }

 private:
  static Result<void> fail_start(const Error& error) { return selvanite::fail("single instance: " + error.text); }

  SecondInstanceHandler m_handler;
  std::optional<plugins::InstanceClaim> m_claim;
  std::unique_ptr<plugins::LaunchListener> m_listener;
};

}  // namespace

std::unique_ptr<Plugin> make_single_instance(SecondInstanceHandler on_second_instance) {
  return std::make_unique<SingleInstancePlugin>(std::move(on_second_instance));
}

}  // namespace shell
