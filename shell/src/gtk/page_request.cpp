#include "gtk/page_request.h"

#include <algorithm>
#include <cctype>

#include "gtk/invoke_key.h"

namespace shell::gtk {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string page_url(std::string_view page) {
  while (page.starts_with('/')) page.remove_prefix(1);
  return std::string(page_origin) + "/" + std::string(page);
}

std::string origin_of(std::string_view url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = url.substr(0, colon);
  if (!std::ranges::all_of(scheme,
                           [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; })) {
    return {};
  }
  std::string_view rest = url.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest = rest.substr(at + 1);  // user information is not part of the origin
  }
  if (rest.empty()) return {};
  return lower(scheme) + "://" + lower(rest);
}

CallOrigin call_origin(std::string_view label, std::string_view page_uri) {
  CallOrigin origin;
  origin.window_label = std::string(label);
  origin.webview_label = std::string(label);
  const std::string page = origin_of(page_uri);
  origin.local = page == page_origin;
  if (!origin.local) origin.origin_url = page;
  return origin;
}

std::optional<std::string> too_deep(std::string_view json, int limit) {
  int depth = 0;
  bool top_object = false;
  std::size_t key_start = std::string_view::npos;  // the last string at depth 1, quotes included
  std::size_t key_end = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') {
      const std::size_t start = i;
      for (++i; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\') ++i;
      }
      if (depth == 1 && top_object) {
        key_start = start;
        key_end = i + 1;
      }
    } else if (c == '[' || c == '{') {
      if (depth == 0) top_object = c == '{';
      if (++depth > limit) {
        if (!top_object || key_start == std::string_view::npos) return std::string();
        const Json key = Json::parse(json.substr(key_start, key_end - key_start), nullptr, false);
        return key.is_string() ? key.get<std::string>() : std::string();
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

selvanite::Result<PageRequest> parse_page_request(std::string_view text) {
  if (too_deep(text, 8)) return selvanite::fail("invalid request: nested too deeply");
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    return selvanite::fail("invalid request: not a JSON object");
  }
  auto string_member = [&](const char* key) -> const Json* {
    auto found = message.find(key);
    return found != message.end() && found->is_string() ? &*found : nullptr;
  };
  const Json* key = string_member("key");
  const Json* cmd = string_member("cmd");
  if (cmd == nullptr) return selvanite::fail("invalid request: no command name");
  PageRequest request;
  request.key = key != nullptr ? key->get<std::string>() : std::string();
  request.name = cmd->get<std::string>();
  // The bridge sends the arguments as JSON text of their own.
  if (const Json* args = string_member("args")) {
    const std::string& args_text = args->get_ref<const std::string&>();
    if (auto key = too_deep(args_text, max_request_depth)) {
      const std::string where = key->empty() ? "invalid args" : "invalid args `" + *key + "`";
      return selvanite::fail(where + " for command `" + request.name + "`: nested deeper than " +
                             std::to_string(max_request_depth) + " levels");
    }
    request.args = Json::parse(args_text, nullptr, false);
    if (request.args.is_discarded()) return selvanite::fail("invalid request: arguments are not JSON");
  }
  if (request.args.is_null()) request.args = Json::object();
  return request;
}

selvanite::Result<void> check_invoke_key(std::string_view expected, std::string_view given) {
  if (given.empty()) return selvanite::fail("request refused: no invoke key");
  if (!keys_equal(expected, given)) return selvanite::fail("request refused: wrong invoke key");
  return {};
}

selvanite::Result<std::string> invoke_path_command(std::string_view path) {
  if (!path.starts_with(invoke_path)) return selvanite::fail("not a command path");
  const std::string_view encoded = path.substr(invoke_path.size());
  std::string name;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      name.push_back(encoded[i]);
      continue;
    }
    const int high = i + 2 < encoded.size() ? hex_value(encoded[i + 1]) : -1;
    const int low = i + 2 < encoded.size() ? hex_value(encoded[i + 2]) : -1;
    if (high < 0 || low < 0) return selvanite::fail("invalid percent-encoding in the command path");
    name.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (name.empty()) return selvanite::fail("no command name in the command path");
  return name;
}

std::string reply_envelope(bool ok, std::string_view json_text) {
  std::string out = ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)";
  out.append(json_text);
  out.push_back('}');
  return out;
}

}  // namespace shell::gtk
