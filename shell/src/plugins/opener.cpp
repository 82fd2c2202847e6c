// The link opener: URLs within its scope go to the system's default handler.
#include <gio/gio.h>

#include <array>

#include "base/json_reader.h"
#include "plugins/opener_scope.h"
#include "plugins/page_scripts.h"
#include "shell/context.h"
#include "shell/plugins.h"

namespace shell {
namespace {

namespace reader = selvanite::json_reader;

Result<void> launch_default(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return selvanite::fail("Failed to open url " + url + ": " + text);
}

// A program that the scope names: started with the URL as its one argument, found on PATH.
Result<void> launch_with(const std::string& url, const std::string& program) {
  GError* error = nullptr;
  std::array<gchar*, 3> argv{const_cast<gchar*>(program.c_str()), const_cast<gchar*>(url.c_str()), nullptr};
  if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
    return {};
  }
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return selvanite::fail("Failed to open url " + url + " with " + program + ": " + text);
}

class OpenerPlugin final : public Opener {
 public:
  Result<void> start(const AppHandle& app) override {
    const auto& scopes = app.context().permissions.plugin_scopes;
    const auto found = scopes.find("opener");
    m_scope = found == scopes.end() ? plugins::default_opener_scope() : found->second;
    return {};
  }

  [[nodiscard]] std::string init_script() const override { return std::string(plugins::opener_click_script()); }

  Result<void> open_url(std::string_view url) override { return open(url, std::nullopt); }

  bool handle(PluginCall& call) override {
    if (call.command != "open_url") return false;
    const Json& args = call.args;
    if (!args.is_object()) {
      call.responder.reject(reader::invalid_type(args, "struct OpenUrlArgs"));
      return true;
    }
    const auto url = args.find("url");
    if (url == args.end()) {
      call.responder.reject(reader::missing_field("url"));
      return true;
    }
    if (!url->is_string()) {
      call.responder.reject(reader::invalid_type(*url, "a string"));
      return true;
    }
    std::optional<std::string> with;
    if (const auto program = args.find("with"); program != args.end() && !program->is_null()) {
      if (!program->is_string()) {
        call.responder.reject(reader::invalid_type(*program, "a string"));
        return true;
      }
      with = program->get<std::string>();
    }
    auto opened = open(url->get<std::string>(), with);
    if (opened) call.responder.answer(nullptr);
    else call.responder.reject(opened.error().text);
    return true;
  }

 private:
  Result<void> open(std::string_view url, std::optional<std::string_view> with) {
    auto allowed = plugins::check_open_url(m_scope, url, with);
    if (!allowed) return std::unexpected(allowed.error());
    return with ? launch_with(*allowed, std::string(*with)) : launch_default(*allowed);
  }

  ScopeLists m_scope = plugins::default_opener_scope();
};

}  // namespace

std::unique_ptr<Opener> make_opener() { return std::make_unique<OpenerPlugin>(); }

}  // namespace shell
