// The update plugin's place in the order: it keeps the "updater" settings for the update flow.
#include <mutex>

#include "shell/context.h"
#include "shell/plugins.h"

namespace shell {
namespace {

class UpdaterPlugin final : public Updater {
 public:
  Result<void> start(const AppHandle& app) override {
    const auto& plugins = app.context().plugins;
    const auto settings = plugins.find("updater");
    if (settings == plugins.end() || !settings->is_object()) return {};
    std::vector<std::string> endpoints;
    if (const auto list = settings->find("endpoints"); list != settings->end() && list->is_array()) {
      for (const auto& endpoint : *list) {
        if (endpoint.is_string()) endpoints.push_back(endpoint.get<std::string>());
      }
    }
    std::string pubkey;
    if (const auto key = settings->find("pubkey"); key != settings->end() && key->is_string()) {
      pubkey = key->get<std::string>();
    }
    const std::lock_guard lock(m_mutex);
    m_endpoints = std::move(endpoints);
    m_pubkey = std::move(pubkey);
    return {};
  }

  [[nodiscard]] std::vector<std::string> endpoints() const override {
    const std::lock_guard lock(m_mutex);
    return m_endpoints;
  }

  [[nodiscard]] std::string pubkey() const override {
    const std::lock_guard lock(m_mutex);
    return m_pubkey;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_endpoints;
  std::string m_pubkey;
};

}  // namespace

std::unique_ptr<Updater> make_updater() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace shell
