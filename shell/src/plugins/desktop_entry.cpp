#include "plugins/desktop_entry.h"

#include "base/file_write.h"
#include "base/text.h"

namespace shell::plugins {
namespace {

bool is_reserved(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '"':
    case '\'':
    case '\\':
    case '>':
    case '<':
    case '~':
    case '|':
    case '&':
    case ';':
    case '$':
    case '*':
    case '?':
    case '#':
    case '(':
    case ')':
    case '`': return true;
    default: return false;
  }
}

}  // namespace

std::string escape_string_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

std::string quote_exec_argument(std::string_view argument) {
  std::string doubled;
  bool reserved = argument.empty();
  for (const char c : argument) {
    doubled += c;
    if (c == '%') doubled += '%';
    reserved = reserved || is_reserved(c);
  }
  if (!reserved) return doubled;
  std::string quoted = "\"";
  for (const char c : doubled) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

selvanite::Result<std::string> exec_value(const std::vector<std::string>& command, std::string_view field_codes) {
  if (command.empty()) return selvanite::fail("an Exec line needs a program");
  std::string line;
  for (const std::string& argument : command) {
    if (!selvanite::text::is_utf8(argument) || argument.find('\0') != std::string::npos) {
      return selvanite::fail("cannot write a launcher for a path that is not UTF-8 text: " +
                             selvanite::text::lossy_utf8(argument));
    }
    if (!line.empty()) line += ' ';
    line += quote_exec_argument(argument);
  }
  if (!field_codes.empty()) line += " " + std::string(field_codes);
  return escape_string_value(line);
}

std::string render_desktop_entry(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string text = "[Desktop Entry]\n";
  for (const auto& [key, value] : keys) {
    text += key;
    text += '=';
    text += value;
    text += '\n';
  }
  return text;
}

selvanite::Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content,
                                              mode_t mode) {
  if (auto written = selvanite::replace_file(path, content, mode); !written) {
    return selvanite::fail("cannot write " + path.string() + ": " + written.error().text);
  }
  return {};
}

}  // namespace shell::plugins
