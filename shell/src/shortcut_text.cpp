// Accelerator texts of the global-shortcut plugin.
#include <array>

#include "base/log.h"
#include "shell/key_codes.h"
#include "shell/plugins.h"

namespace shell {
namespace {

struct ModifierWord {
  std::string_view word;
  std::uint32_t bit;
};

constexpr std::array<ModifierWord, 10> modifier_words{{
    {"ctrl", modifier::ctrl},
    {"control", modifier::ctrl},
    {"commandorcontrol", modifier::ctrl},
    {"cmdorctrl", modifier::ctrl},
    {"alt", modifier::alt},
    {"option", modifier::alt},
    {"shift", modifier::shift},
    {"super", modifier::super},
    {"meta", modifier::super},
    {"cmd", modifier::super},
}};

std::string lower(std::string_view text) {
  std::string out;
  for (const char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

std::optional<std::uint32_t> modifier_of(std::string_view token) {
  const std::string word = lower(token);
  if (word == "command") return modifier::super;
  for (const auto& entry : modifier_words) {
    if (entry.word == word) return entry.bit;
  }
  return std::nullopt;
}

std::optional<std::string> key_of(std::string_view token) {
  if (token.size() == 1) {
    const char c = token.front();
    if (c >= 'a' && c <= 'z') return "Key" + std::string(1, static_cast<char>(c - 'a' + 'A'));
    if (c >= 'A' && c <= 'Z') return "Key" + std::string(1, c);
    if (c >= '0' && c <= '9') return "Digit" + std::string(1, c);
  }
  if (const auto name = key_code_name(token)) return std::string(*name);
  return std::nullopt;
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
  const std::string quoted = "\"" + selvanite::echoed(text) + "\"";
  if (text.empty()) return selvanite::fail("empty accelerator");
  Shortcut shortcut;
  bool have_key = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    const std::string_view token =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (token.empty()) return selvanite::fail("empty key name in the accelerator " + quoted);
    if (have_key) {
      return selvanite::fail("the accelerator " + quoted + " is not modifiers followed by one key");
    }
    if (const auto bit = modifier_of(token)) {
      shortcut.modifiers |= *bit;
    } else if (auto key = key_of(token)) {
      shortcut.code = std::move(*key);
      have_key = true;
    } else {
      return selvanite::fail("unknown key \"" + selvanite::echoed(token) + "\" in the accelerator " + quoted);
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!have_key) return selvanite::fail("the accelerator " + quoted + " has no key");
  return shortcut;
}

std::string shortcut_text(const Shortcut& shortcut) {
  std::string text;
  const std::array<std::pair<std::uint32_t, const char*>, 4> order{
      {{modifier::ctrl, "Ctrl"}, {modifier::alt, "Alt"}, {modifier::shift, "Shift"}, {modifier::super, "Super"}}};
  for (const auto& [bit, word] : order) {
    if ((shortcut.modifiers & bit) != 0) text += std::string(word) + "+";
  }
  return text + shortcut.code;
}

}  // namespace shell
