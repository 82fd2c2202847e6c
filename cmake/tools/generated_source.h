#pragma once
// Shared by the build's embedding tools: byte data as C++ source, and writing a generated file
// only when its content changes (so unchanged output does not rebuild what depends on it).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

namespace embed {

// Adjacent string literals, one per line. Bytes outside printable ASCII and the characters that
// are special in a literal become three-digit octal escapes, which no following digit can extend.
inline std::string string_literal(std::span<const unsigned char> bytes, std::string_view indent) {
  constexpr std::size_t k_line_width = 96;
  std::string out;
  std::string line;
  const auto flush = [&] {
    out += indent;
    out += '"';
    out += line;
    out += "\"\n";
    line.clear();
  };
  for (const unsigned char byte : bytes) {
    if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\' && byte != '?') {
      line += static_cast<char>(byte);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(byte));
      line += escape;
    }
    if (line.size() >= k_line_width) flush();
  }
  if (!line.empty() || out.empty()) flush();
  return out;
}

inline std::string string_literal(std::string_view text, std::string_view indent = "") {
  std::string literal =
      string_literal(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()), indent);
  literal.pop_back();  // single-line use
  return literal;
}

// Writes the file unless it already holds exactly this content. False on a write failure.
inline bool write_if_changed(const std::filesystem::path& path, const std::string& content) {
  {
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
      const std::string old((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
      if (old == content) return true;
    }
  }
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace embed
