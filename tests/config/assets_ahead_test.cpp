// Answers made ahead for a page's start: the files its HTML names, each handed out once and equal
// to the answer made when asked.
#include "shell/assets_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace selvanite::test {
shell::PageTable fixture_pages();  // generated from pages-fixture/ by embed_pages
}

namespace {

struct NamedCase {
  const char* what;
  std::string html;
  std::vector<std::string> files;
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.what; }

class NamedFiles : public testing::TestWithParam<NamedCase> {};

TEST_P(NamedFiles, AreThePagesOwnInOrder) { EXPECT_EQ(shell::named_files(GetParam().html), GetParam().files); }

INSTANTIATE_TEST_SUITE_P(
    Pages, NamedFiles,
    testing::Values(NamedCase{"a built page's head",
                              R"(<script type="module" crossorigin src="/assets/track-1.js"></script>
                     <link rel="modulepreload" crossorigin href="/assets/lib-2.js">
                     <link rel="stylesheet" crossorigin href="/assets/lib-3.css">)",
                              {"/assets/track-1.js", "/assets/lib-2.js", "/assets/lib-3.css"}},
                    NamedCase{"other origins and relative paths",
                              R"(<script src="https://example.com/a.js"></script><link href="//cdn.example.com/b.css">
                     <img src="c.png"><a href="#top"></a>)",
                              {}},
                    NamedCase{"attributes that only end in src or href",
                              R"(<img data-src="/a.png"><a data-href="/b.html"></a><img src="/c.png">)",
                              {"/c.png"}},
                    NamedCase{"no attributes", "<!doctype html><p>text</p>", {}},
                    NamedCase{"a value left open", R"(<script src="/a.js></script>)", {}}));

TEST(AssetsAhead, MakesThePageAndTheFilesItNamesEachHandedOutOnce) {
  const shell::PageTable table = selvanite::test::fixture_pages();
  shell::AssetsAhead ahead(table);
  ahead.make("track.html");
  for (const char* path : {"/track.html", "/assets/styles-Mn34Op56.css", "/assets/track-Ab12Cd34.js"}) {
    const auto made = ahead.take(path);
    ASSERT_TRUE(made) << path;
    const shell::AssetAnswer asked = shell::answer_asset(table, path);
    EXPECT_EQ(made->status, asked.status) << path;
    EXPECT_EQ(made->content_type, asked.content_type) << path;
    EXPECT_EQ(made->body, asked.body) << path;
    EXPECT_FALSE(ahead.take(path)) << path;
  }
  EXPECT_FALSE(ahead.take("/assets/plain.txt"));  // not named by the page
}

TEST(AssetsAhead, TakesAPageNamedFromTheRootAsTheWindowsAddressDoes) {
  shell::AssetsAhead ahead(selvanite::test::fixture_pages());
  ahead.make("/track.html");
  EXPECT_TRUE(ahead.take("/track.html"));
}

TEST(AssetsAhead, KeepsNothingForAPathAskedBeforeItsAnswerIsMade) {
  shell::AssetsAhead ahead(selvanite::test::fixture_pages());
  EXPECT_FALSE(ahead.take("/assets/track-Ab12Cd34.js"));
  ahead.make("track.html");
  EXPECT_FALSE(ahead.take("/assets/track-Ab12Cd34.js"));
  EXPECT_TRUE(ahead.take("/track.html"));
}

}  // namespace
