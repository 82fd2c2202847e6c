// The single-instance plugin: the first launch claims the identifier and serves later launches;
// a later launch hands its arguments and working directory over and ends with exit code 0. The
// claim holds for the application's data folder too, whatever the launches' runtime folders: a
// launch that finds another instance on its data folder hands over to it, or, when it cannot reach
// it, ends with the start-up failure rather than run beside it (two instances on one folder would
// post marks twice and lose each other's saves).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/log.h"
#include "plugins/launch_channel.h"
#include "shell/context.h"
#include "shell/plugins.h"

namespace shell {
namespace {

constexpr std::chrono::milliseconds hand_over_timeout{5000};
// In the application's data folder.
constexpr std::string_view folder_lock_name = "instance.lock";

[[noreturn]] void end_handed_over() {
  std::fflush(nullptr);
  // The second instance leaves before it has started anything; no other thread calls exit.
  std::exit(0);  // NOLINT(concurrency-mt-unsafe)
}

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

    std::error_code error;
    const plugins::LaunchMessage message{app.args(), std::filesystem::current_path(error).string()};
    if (!claim->has_value()) {
      auto handed = plugins::hand_over(paths.socket, message, hand_over_timeout);
      if (!handed) return fail_start(handed.error());
      end_handed_over();
    }
    m_claim.emplace(std::move(**claim));
    if (auto claimed = claim_data_folder(app, paths.socket, message); !claimed) return claimed;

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

  // With the runtime folder's claim held: takes the data folder's, or hands over to its holder
  // (and ends the process), or fails when the holder cannot be reached. A data folder that cannot
  // be locked at all (no folder known, no rights) is logged and does not stop the program.
  Result<void> claim_data_folder(const AppHandle& app, const std::filesystem::path& socket,
                                 const plugins::LaunchMessage& message) {
    const auto folder = app.app_data_dir();
    if (!folder) {
      selvanite::log_error("single instance: the data folder is not claimed", folder.error());
      return {};
    }
    const auto lock_file = *folder / folder_lock_name;
    const auto deadline = std::chrono::steady_clock::now() + hand_over_timeout;
    for (;;) {
      auto taken = plugins::FolderClaim::take(lock_file, socket);
      if (!taken) {
        selvanite::log_error("single instance: the data folder is not claimed", taken.error());
        return {};
      }
      if (taken->has_value()) {
        m_folder_claim.emplace(std::move(**taken));
        return {};
      }
      // The holder writes where it listens right after it took the lock.
      const auto holder = plugins::folder_claim_socket(lock_file);
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (!holder.empty() && holder != socket) {
        // This launch's own claim goes first, so that launches meeting it find the claim free.
        m_claim.reset();
        auto handed = plugins::hand_over(holder, message, std::max(left, std::chrono::milliseconds(1000)));
        if (!handed) {
          return selvanite::fail("single instance: another instance runs on the data folder " + folder->string() +
                                 " and this launch cannot reach it: " + handed.error().text);
        }
        end_handed_over();
      }
      if (left.count() <= 0) {
        return selvanite::fail("single instance: another instance runs on the data folder " + folder->string() +
                               " and does not say where it listens (" + lock_file.string() + ")");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  SecondInstanceHandler m_handler;
  std::optional<plugins::InstanceClaim> m_claim;
  std::optional<plugins::FolderClaim> m_folder_claim;
  std::unique_ptr<plugins::LaunchListener> m_listener;
};

}  // namespace

std::unique_ptr<Plugin> make_single_instance(SecondInstanceHandler on_second_instance) {
  return std::make_unique<SingleInstancePlugin>(std::move(on_second_instance));
}

}  // namespace shell
