// Answers for page requests, over a page folder embedded by the build's own tool.
#include "shell/assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace selvanite::test {
shell::PageTable fixture_pages();  // generated from pages-fixture/ by embed_pages
}

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fixture_file(const std::string& relative) {
  std::ifstream in(std::filesystem::path(SELV_PAGES_FIXTURE) / relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct LookupCase {
  std::string request;
  std::string file;          // the fixture file answered; empty for a miss
  std::string content_type;  // for a hit
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << '"' << c.request << '"'; }

class PageLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(PageLookup, AnswersTheFileOrTheMiss) {
  const LookupCase& c = GetParam();
  const shell::AssetAnswer answer = shell::answer_asset(selvanite::test::fixture_pages(), c.request);
  if (c.file.empty()) {
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.content_type, "text/plain");
    EXPECT_EQ(answer.body, text_bytes("asset not found: " + c.request));
  } else {
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.content_type, c.content_type);
    EXPECT_EQ(answer.body, fixture_file(c.file));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PageLookup,
    testing::Values(
        LookupCase{"/track.html", "track.html", "text/html"}, LookupCase{"/hud.html", "hud.html", "text/html"},
        // ".html" and "/index.html" are tried after the path itself.
        LookupCase{"/track", "track.html", "text/html"}, LookupCase{"/opponent", "opponent.html", "text/html"},
        LookupCase{"/sub", "sub/index.html", "text/html"},
        // One trailing "/" is dropped first.
        LookupCase{"/sub/", "sub/index.html", "text/html"}, LookupCase{"/hud.html/", "hud.html", "text/html"},
        LookupCase{"/hud.html//", "", ""},
        // There is no index page: the bare origin misses.
        LookupCase{"/", "", ""}, LookupCase{"", "", ""}, LookupCase{"/index.html", "", ""},
        // Keys match byte for byte.
        LookupCase{"/Track.html", "", ""}, LookupCase{"/TRACK", "", ""}, LookupCase{"/track.HTML", "", ""},
        LookupCase{"track.html", "", ""}, LookupCase{"/assets", "", ""}, LookupCase{"/nothing/here.js", "", ""},
        // Percent-decoding before the lookup; a broken escape stays as it is.
        LookupCase{"/assets/a%20b.js", "assets/a b.js", "text/javascript"},
        LookupCase{"/assets/100%25.txt", "assets/100%.txt", "text/plain"},
        LookupCase{"/%74rack", "track.html", "text/html"},
        LookupCase{"/assets/100%.txt", "assets/100%.txt", "text/plain"}, LookupCase{"/assets/%zz", "", ""},
        LookupCase{"/assets/a%2", "", ""},
        // Query and fragment are not part of the path.
        LookupCase{"/track.html?lang=en#top", "track.html", "text/html"},
        // Content types: the signature first, then the extension.
        LookupCase{"/assets/track-Ab12Cd34.js", "assets/track-Ab12Cd34.js", "text/javascript"},
        LookupCase{"/assets/styles-Mn34Op56.css", "assets/styles-Mn34Op56.css", "text/css"},
        LookupCase{"/assets/data.json", "assets/data.json", "application/json"},
        LookupCase{"/assets/logo.svg", "assets/logo.svg", "image/svg+xml"},
        LookupCase{"/assets/pixel.png", "assets/pixel.png", "image/png"},
        LookupCase{"/assets/plain.txt", "assets/plain.txt", "text/plain"},
        LookupCase{"/assets/roboto-400-Qr78St90.woff2", "assets/roboto-400-Qr78St90.woff2", "application/font-woff"},
        LookupCase{"/assets/roboto-400-Uv12Wx34.woff", "assets/roboto-400-Uv12Wx34.woff", "application/font-woff"},
        LookupCase{"/assets/font-as-style.css", "assets/font-as-style.css", "application/font-woff"},
        LookupCase{"/assets/blob.xyz", "assets/blob.xyz", "application/octet-stream"},
        LookupCase{"/assets/bytes.bin", "assets/bytes.bin", "application/octet-stream"}));

TEST(PageTable, EveryFileOfTheFolderRoundTrips) {
  const shell::PageTable table = selvanite::test::fixture_pages();
  std::size_t files = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(SELV_PAGES_FIXTURE)) {
    if (!item.is_regular_file()) continue;
    ++files;
    const std::string relative = item.path().lexically_relative(SELV_PAGES_FIXTURE).generic_string();
    const std::string key = "/" + relative;
    const auto entry = std::ranges::find(table.entries, key, &shell::PageEntry::path);
    ASSERT_NE(entry, table.entries.end()) << key;
    const Bytes bytes = fixture_file(relative);
    EXPECT_EQ(entry->size, bytes.size()) << key;
    EXPECT_EQ(shell::answer_asset(table, key).body, bytes) << key;
  }
  EXPECT_EQ(table.entries.size(), files);
  EXPECT_TRUE(std::ranges::is_sorted(table.entries, {}, &shell::PageEntry::path));
}

TEST(PageTable, DamagedEntryIsAnErrorNotACrash) {
  static constexpr std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0x00, 0x12, 0x34};
  static constexpr std::uint8_t truncated[] = {0x1b};  // a stream cut after its first byte
  const shell::PageEntry entries[] = {{"/bad.js", garbage, 100}, {"/cut.js", truncated, 100}};
  const shell::PageTable table{entries};
  for (const std::string path : {"/bad.js", "/cut.js"}) {
    const shell::AssetAnswer answer = shell::answer_asset(table, path);
    EXPECT_EQ(answer.status, 500) << path;
    EXPECT_EQ(answer.content_type, "text/plain") << path;
    EXPECT_EQ(answer.body, text_bytes("asset is damaged: " + path)) << path;
  }
}

TEST(PageTable, EmptyTableMissesEverything) {
  for (const std::string path : {"/track.html", "/", ""}) {
    const shell::AssetAnswer answer = shell::answer_asset(shell::PageTable{}, path);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, text_bytes("asset not found: " + path));
  }
}

}  // namespace
