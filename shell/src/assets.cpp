#include "shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <optional>

#include "shell/url.h"

namespace shell {

namespace {

struct Signature {
  std::size_t offset;
  std::string_view bytes;
  std::string_view content_type;
};

// Content signatures, checked in order; the first whose bytes all match decides.
constexpr std::array k_signatures{
    Signature{0, "wOFF", "application/font-woff"},
    Signature{0, "wOF2", "application/font-woff"},
    Signature{0, std::string_view("\x00\x01\x00\x00\x00", 5), "font/ttf"},
    Signature{0, "OTTO", "font/otf"},
    Signature{0, "\x89PNG\r\n\x1a\n", "image/png"},
    Signature{0, "\xff\xd8\xff", "image/jpeg"},
    Signature{0, "GIF87a", "image/gif"},
    Signature{0, "GIF89a", "image/gif"},
    Signature{8, "WEBP", "image/webp"},
    Signature{4, "ftypavif", "image/avif"},
    Signature{0, std::string_view("\x00\x00\x01\x00", 4), "image/vnd.microsoft.icon"},
    Signature{0, "%PDF-", "application/pdf"},
    Signature{0,
              std::string_view("\x00"
                               "asm",
                               4),
              "application/wasm"},
    Signature{0, "PK\x03\x04", "application/zip"},
    Signature{0, "\x1f\x8b", "application/gzip"},
    Signature{0, "OggS", "audio/ogg"},
    Signature{0, "ID3", "audio/mpeg"},
    Signature{8, "WAVE", "audio/wav"},
    Signature{4, "ftypisom", "video/mp4"},
    Signature{4, "ftypmp42", "video/mp4"},
    Signature{0, "\x1a\x45\xdf\xa3", "video/webm"},
};

struct Extension {
  std::string_view suffix;  // lower case, with the dot
  std::string_view content_type;
};

constexpr std::array k_extensions{
    Extension{".html", "text/html"},
    Extension{".htm", "text/html"},
    Extension{".js", "text/javascript"},
    Extension{".mjs", "text/javascript"},
    Extension{".css", "text/css"},
    Extension{".json", "application/json"},
    Extension{".map", "application/json"},
    Extension{".svg", "image/svg+xml"},
    Extension{".txt", "text/plain"},
    Extension{".xml", "application/xml"},
    Extension{".wasm", "application/wasm"},
    Extension{".woff", "application/font-woff"},
    Extension{".woff2", "application/font-woff"},
    Extension{".ttf", "font/ttf"},
    Extension{".otf", "font/otf"},
    Extension{".png", "image/png"},
    Extension{".jpg", "image/jpeg"},
    Extension{".jpeg", "image/jpeg"},
    Extension{".gif", "image/gif"},
    Extension{".webp", "image/webp"},
    Extension{".avif", "image/avif"},
    Extension{".ico", "image/vnd.microsoft.icon"},
    Extension{".pdf", "application/pdf"},
    Extension{".mp3", "audio/mpeg"},
    Extension{".ogg", "audio/ogg"},
    Extension{".wav", "audio/wav"},
    Extension{".mp4", "video/mp4"},
    Extension{".webm", "video/webm"},
};

constexpr std::string_view k_unknown_type = "application/octet-stream";

[[nodiscard]] std::optional<std::string_view> type_from_signature(std::span<const std::uint8_t> body) {
  const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
  for (const Signature& signature : k_signatures) {
    if (bytes.size() >= signature.offset + signature.bytes.size() &&
        bytes.substr(signature.offset, signature.bytes.size()) == signature.bytes) {
      return signature.content_type;
    }
  }
  return std::nullopt;
}

[[nodiscard]] char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

[[nodiscard]] bool ends_with_ascii_nocase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && std::ranges::equal(text.substr(text.size() - suffix.size()), suffix,
                                                            [](char a, char b) { return ascii_lower(a) == b; });
}

[[nodiscard]] std::string_view type_from_extension(std::string_view path) {
  for (const Extension& extension : k_extensions) {
    if (ends_with_ascii_nocase(path, extension.suffix)) return extension.content_type;
  }
  return k_unknown_type;
}

[[nodiscard]] std::string_view content_type(std::span<const std::uint8_t> body, std::string_view path) {
  const auto by_signature = type_from_signature(body);
  if (by_signature && *by_signature != "text/plain") return *by_signature;
  return type_from_extension(path);
}

// The path as looked up: without query or fragment, percent-decoded, one trailing "/" dropped,
// and "index.html" for what is then empty.
[[nodiscard]] std::string lookup_path(std::string_view request_path) {
  request_path = request_path.substr(0, request_path.find_first_of("?#"));
  std::string path = percent_decode(request_path);
  if (path.ends_with('/')) path.pop_back();
  if (path.empty()) path = "index.html";
  return path;
}

[[nodiscard]] const PageEntry* find_entry(const PageTable& table, std::string_view key) {
  const auto found = std::ranges::lower_bound(table.entries, key, {}, &PageEntry::path);
  return found != table.entries.end() && found->path == key ? &*found : nullptr;
}

[[nodiscard]] const PageEntry* resolve(const PageTable& table, const std::string& path) {
  for (const std::string& key : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (const PageEntry* entry = find_entry(table, key)) return entry;
  }
  return nullptr;
}

// Decompresses the whole stream; empty when the stream is damaged or incomplete.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decompress(const PageEntry& entry) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out(std::max<std::size_t>(entry.brotli.size(), 1));
  std::size_t available_in = entry.brotli.size();
  const std::uint8_t* next_in = entry.brotli.data();
  std::size_t written = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    if (written == out.size()) out.resize(out.size() * 2);
    std::size_t available_out = out.size() - written;
    std::uint8_t* next_out = out.data() + written;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    written = out.size() - available_out;
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  out.resize(written);
  return out;
}

[[nodiscard]] AssetAnswer text_answer(int status, std::string text) {
  return AssetAnswer{status, "text/plain", std::vector<std::uint8_t>(text.begin(), text.end())};
}

}  // namespace

AssetAnswer answer_asset(const PageTable& table, std::string_view request_path) {
  const PageEntry* entry = resolve(table, lookup_path(request_path));
  if (entry == nullptr) return text_answer(500, "asset not found: " + std::string(request_path));
  auto body = decompress(*entry);
  if (!body) return text_answer(500, "asset is damaged: " + std::string(request_path));
  // The type follows the file that answered: "/track" served from "/track.html" is HTML.
  std::string type(content_type(*body, entry->path));
  return AssetAnswer{200, std::move(type), std::move(*body)};
}

}  // namespace shell
