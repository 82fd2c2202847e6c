#pragma once
// The embedded pages: a read-only table of brotli-compressed files and the answer for a request.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct PageEntry {
  std::string_view path;  // from the page root, with a leading "/"
  std::span<const std::uint8_t> brotli;
  std::size_t size;  // decompressed size
};

struct PageTable {
  std::span<const PageEntry> entries;  // sorted by path
};

struct AssetAnswer {
  int status = 200;
  std::string content_type;
  std::vector<std::uint8_t> body;
};

// Answers a request path of the page origin: the lookup order, percent-decoding, content types
// (content signature first) and the miss answer "asset not found: PATH" with status 500.
// PATH is the path as requested; a query or fragment is ignored. A stored file that does not
// decompress answers status 500 with "asset is damaged: PATH".
[[nodiscard]] AssetAnswer answer_asset(const PageTable& table, std::string_view request_path);

}  // namespace shell
