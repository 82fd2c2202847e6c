// The deep-link plugin: the current link, the rule on launch arguments, scheme registration.
#include <algorithm>
#include <mutex>

#include "plugins/deep_link_rule.h"
#include "plugins/scheme_handler.h"
#include "plugins/xdg_paths.h"
#include "shell/context.h"
#include "shell/plugins.h"

namespace shell {
namespace {

constexpr std::string_view new_url_event = "deep-link://new-url";

class DeepLinkPlugin final : public DeepLink {
 public:
  Result<void> start(const AppHandle& app) override {
    {
      const std::lock_guard lock(m_mutex);
      m_app = app;
      const auto& plugins = app.context().plugins;
      const auto settings = plugins.find("deep-link");
      m_schemes = settings == plugins.end() ? std::vector<std::string>{} : plugins::deep_link_schemes(*settings);
    }
    apply_rule(app.args());
    return {};
  }

  bool handle(PluginCall& call) override {
    if (call.command != "get_current") return false;
    const auto link = current();
    call.responder.answer(link ? Json::array({*link}) : Json(nullptr));
    return true;
  }

  [[nodiscard]] std::vector<std::string> schemes() const override {
    const std::lock_guard lock(m_mutex);
    return m_schemes;
  }

  [[nodiscard]] std::optional<std::string> current() const override {
    const std::lock_guard lock(m_mutex);
    return m_current;
  }

  Result<void> register_scheme(std::string_view scheme) override {
    std::optional<AppHandle> app;
    std::vector<std::string> schemes;
    {
      const std::lock_guard lock(m_mutex);
      app = m_app;
      schemes = m_schemes;
    }
    if (!app) return selvanite::fail("the deep-link plugin has not started");
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) {
      schemes.emplace_back(scheme);
    }
    auto data = plugins::data_home();
    if (!data) return std::unexpected(data.error());
    auto config = plugins::config_home();
    if (!config) return std::unexpected(config.error());
    auto exe = plugins::executable_path();
    if (!exe) return std::unexpected(exe.error());
    return plugins::register_scheme_handler(
        {*data, *config, app->context().identifier, app->context().product_name, *exe}, schemes);
  }

  void apply_rule(const std::vector<std::string>& args) override {
    std::optional<AppHandle> app;
    std::optional<std::string> link;
    {
      const std::lock_guard lock(m_mutex);
      link = plugins::deep_link_of(args, m_schemes);
      if (!link) return;
      m_current = link;
      app = m_app;
    }
    // Before any window exists nobody listens; the page asks for the current link instead.
    if (app) (void)app->emit_all(new_url_event, Json::array({*link}));
  }

 private:
  mutable std::mutex m_mutex;
  std::optional<AppHandle> m_app;
  std::vector<std::string> m_schemes;
  std::optional<std::string> m_current;
};

}  // namespace

std::unique_ptr<DeepLink> make_deep_link() { return std::make_unique<DeepLinkPlugin>(); }

}  // namespace shell
