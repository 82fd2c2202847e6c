// Semantic versions and the strict release manifest.
#include "updates/release_manifest.h"

#include <gtest/gtest.h>

#include "updates/semver.h"

namespace {

using namespace selvanite::updates;

TEST(SemVer, ParsesAndWritesVersionsAnew) {
  const std::vector<std::pair<std::string, std::string>> good{
      {"0.1.3", "0.1.3"},
      {"v0.1.4", "0.1.4"},
      {"vvv1.2.3", "1.2.3"},
      {"1.0.0-alpha.1", "1.0.0-alpha.1"},
      {"1.0.0+build.7", "1.0.0+build.7"},
      {"1.0.0-rc.1+sha.5114f85", "1.0.0-rc.1+sha.5114f85"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
  };
  for (const auto& [text, written] : good) {
    const auto version = parse_version(text);
    ASSERT_TRUE(version) << text << ": " << version.error().text;
    EXPECT_EQ(version->text(), written);
  }
  const std::vector<std::string> bad{
      "",
      "v",
      "1",
      "1.2",
      "1.2.3.4",
      "01.2.3",
      "1.2.3-",
      "1.2.3+",
      "1.2.3-01",
      "1.2.3-a..b",
      "1.2.3-a/b",
      " 1.2.3",
      "1.2.3 ",
      "V1.2.3",
      "-1.2.3",
      "1.2.3/../../x",
      "18446744073709551616.0.0",
      "1.2.3-é",
  };
  for (const std::string& text : bad) EXPECT_FALSE(parse_version(text)) << text;
}

TEST(SemVer, OrdersByPrecedence) {
  // Each ranks below the next.
  const std::vector<std::string> ascending{
      "0.1.3",         "0.1.4-alpha", "0.1.4-alpha.1", "0.1.4-alpha.beta", "0.1.4-beta", "0.1.4-beta.2",
      "0.1.4-beta.11", "0.1.4-rc.1",  "0.1.4",         "0.1.10",           "0.2.0",      "1.0.0",
      "10.0.0",
  };
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const SemVer low = *parse_version(ascending[i]);
    const SemVer high = *parse_version(ascending[i + 1]);
    EXPECT_TRUE(std::is_lt(compare(low, high))) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(std::is_gt(compare(high, low))) << ascending[i + 1] << " > " << ascending[i];
    EXPECT_TRUE(std::is_eq(compare(low, low))) << ascending[i];
  }
}

// Pairs and how the first ranks against the second; build metadata never decides.
TEST(SemVer, BuildMetadataIsIgnored) {
  struct Case {
    std::string a;
    std::string b;
    std::weak_ordering order;
  };
  const std::vector<Case> cases{
      {"v0.1.4", "0.1.4", std::weak_ordering::equivalent},
      {"0.1.3+build.7", "0.1.3", std::weak_ordering::equivalent},
      {"0.1.3", "0.1.3+build.7", std::weak_ordering::equivalent},
      {"0.1.4+build.1", "0.1.4+build.2", std::weak_ordering::equivalent},
      {"0.1.4+build.2", "0.1.4+build.10", std::weak_ordering::equivalent},
      {"0.1.4+zzz", "0.1.4+aaa", std::weak_ordering::equivalent},
      {"1.0.0-rc.1+build.1", "1.0.0-rc.1+build.2", std::weak_ordering::equivalent},
      {"1.0.0-rc.1+build.9", "1.0.0-rc.2", std::weak_ordering::less},
      {"1.0.0-rc.1+build.9", "1.0.0", std::weak_ordering::less},
      {"1.0.0+build.1", "1.0.0-rc.1", std::weak_ordering::greater},
      {"0.1.3+build.7", "0.1.4", std::weak_ordering::less},
      {"0.1.4+build.1", "0.1.3+build.9", std::weak_ordering::greater},
  };
  for (const Case& c : cases) {
    const auto order = compare(*parse_version(c.a), *parse_version(c.b));
    EXPECT_TRUE(order == c.order) << c.a << " against " << c.b;
  }
}

TEST(ReleaseManifest, ReadsTheMembersItKnowsAndPassesOverTheRest) {
  const auto manifest = read_release_manifest(R"({
    "version": "v0.1.4", "notes": "Faster HUD", "pub_date": "2026-01-02T03:04:05.123+01:00",
    "extra": {"nested": [1, 2, {"x": null}]},
    "platforms": {
      "windows-x86_64": {"url": "https://example.com/w.exe", "signature": "c2ln"},
      "linux-x86_64-run": {"url": "https://EXAMPLE.com/a/../t.run", "signature": "c2ln", "size": 3}
    }})");
  ASSERT_TRUE(manifest) << manifest.error().text;
  EXPECT_EQ(manifest->version.text(), "0.1.4");
  EXPECT_EQ(manifest->notes, "Faster HUD");
  const std::vector<std::string> keys{"linux-x86_64-run", "linux-x86_64"};
  const auto download = release_download(*manifest, keys);
  ASSERT_TRUE(download) << download.error().text;
  EXPECT_EQ(download->url, "https://example.com/t.run");
  EXPECT_EQ(download->signature, "c2ln");

  const auto plain = read_release_manifest(R"({"name":"1.0.0","url":"http://h/x","signature":"s","notes":null})");
  ASSERT_TRUE(plain) << plain.error().text;
  EXPECT_FALSE(plain->notes);
  EXPECT_EQ(release_download(*plain, keys)->url, "http://h/x");
}

TEST(ReleaseManifest, RefusesWhatIsNotAValidManifest) {
  struct Case {
    std::string text;
    std::string error;  // the start of the error text
  };
  const std::vector<Case> cases{
      {"", "EOF while parsing a value"},
      {"<html>", "expected value"},
      {"[]", "invalid type: sequence, expected a release manifest"},
      {R"({"version":1,"url":"http://h","signature":"s"})", "invalid type: integer `1`, expected a string"},
      {R"({"version":"1.0","url":"http://h","signature":"s"})", "invalid version `1.0`"},
      {R"({"version":"1.0.0","name":"1.0.0","url":"http://h","signature":"s"})", "duplicate field `version`"},
      {R"({"version":"1.0.0","notes":"a","notes":"b","url":"http://h","signature":"s"})", "duplicate field `notes`"},
      {R"({"version":"1.0.0","url":"http://h","signature":"s","url":"http://i"})", "duplicate field `url`"},
      {R"({"version":"1.0.0","pub_date":"2026-02-30T00:00:00Z","url":"http://h","signature":"s"})",
       "invalid value: `2026-02-30T00:00:00Z`, expected an RFC 3339 date-time"},
      {R"({"version":"1.0.0","pub_date":"yesterday","url":"http://h","signature":"s"})", "invalid value: `yesterday`"},
      {R"({"version":"1.0.0","notes":5,"url":"http://h","signature":"s"})", "invalid type: integer `5`"},
      {R"({"url":"http://h","signature":"s"})", "missing field `version`"},
      {R"({"version":"1.0.0","signature":"s"})", "the `url` field was not set on the updater response"},
      {R"({"version":"1.0.0","url":"http://h"})", "the `signature` field was not set on the updater response"},
      {R"({"version":"1.0.0","platforms":{"a":{"url":"http://h"}}})", "missing field `signature`"},
      {R"({"version":"1.0.0","platforms":{"a":{"url":"u","signature":"s"},"a":{"url":"u","signature":"s"}}})",
       "duplicate field `a`"},
      {R"({"version":"1.0.0","platforms":[]})", "invalid type: sequence, expected a map"},
      {R"({"version":"1.0.0","url":"http://h","signature":"s"} x)", "trailing characters"},
  };
  for (const Case& c : cases) {
    const auto manifest = read_release_manifest(c.text);
    ASSERT_FALSE(manifest) << c.text;
    EXPECT_TRUE(manifest.error().text.starts_with(c.error)) << c.text << "\n  gave: " << manifest.error().text;
  }
}

TEST(ReleaseManifest, TheDownloadMustBeAWebUrlOfThisPlatform) {
  const std::vector<std::string> keys{"linux-x86_64-run", "linux-x86_64"};
  struct Case {
    std::string platforms;
    std::string expected;  // the URL, or the start of the error
  };
  const std::vector<Case> cases{
      {R"({"linux-x86_64":{"url":"https://h/b","signature":"s"},"linux-x86_64-run":{"url":"https://h/a","signature":"s"}})",
       "https://h/a"},
      {R"({"linux-x86_64":{"url":"https://h/b","signature":"s"}})", "https://h/b"},
      {R"({"windows-x86_64":{"url":"https://h/w","signature":"s"}})",
       "none of the platforms [\"linux-x86_64-run\", \"linux-x86_64\"] was found"},
      {R"({"linux-x86_64":{"url":"/relative","signature":"s"}})", "`/relative` is not an absolute URL"},
      {R"({"linux-x86_64":{"url":"file:///etc/passwd","signature":"s"}})", "`file:///etc/passwd` is not an http"},
      {R"({"linux-x86_64":{"url":"ftp://h/x","signature":"s"}})", "`ftp://h/x` is not an http"},
  };
  for (const Case& c : cases) {
    const auto manifest = read_release_manifest(R"({"version":"0.0.1","platforms":)" + c.platforms + "}");
    ASSERT_TRUE(manifest) << manifest.error().text;
    const auto download = release_download(*manifest, keys);
    const std::string got = download ? download->url : download.error().text;
    EXPECT_TRUE(got.starts_with(c.expected)) << c.platforms << "\n  gave: " << got;
  }
}

TEST(ReleaseManifest, DateTimes) {
  for (const std::string text : {"2026-01-02T03:04:05Z", "2026-01-02t03:04:05z", "2024-02-29T23:59:60.5-07:30",
                                 "2026-12-31T00:00:00.000000001+00:00"}) {
    EXPECT_TRUE(is_rfc3339_date_time(text)) << text;
  }
  for (const std::string text :
       {"2026-01-02", "2026-01-02 03:04:05Z", "2025-02-29T00:00:00Z", "2026-13-01T00:00:00Z", "2026-01-02T24:00:00Z",
        "2026-01-02T03:04:05", "2026-01-02T03:04:05.Z", "2026-01-02T03:04:05+0100", "2026-01-02T03:04:05Zjunk"}) {
    EXPECT_FALSE(is_rfc3339_date_time(text)) << text;
  }
}

}  // namespace
