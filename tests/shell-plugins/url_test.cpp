// Absolute URL parsing, checked against the WHATWG parser of Node (url_cases.mjs prints the table).
#include "shell/url.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

using namespace std::literals;

namespace {

struct UrlCase {
  std::string_view input;
  std::string_view scheme;  // "" when the input is not an absolute URL
  std::string_view href;
};

constexpr UrlCase url_cases[] = {
    {"tavelrune://auth-callback?code=x"sv, "tavelrune"sv, "tavelrune://auth-callback?code=x"sv},
    {"TAVELRUNE://Auth"sv, "tavelrune"sv, "tavelrune://Auth"sv},
    {"tavelrune://auth-callback?error=access_denied#x"sv, "tavelrune"sv,
     "tavelrune://auth-callback?error=access_denied#x"sv},
    {"tavelrune:opaque"sv, "tavelrune"sv, "tavelrune:opaque"sv},
    {"tavelrune:"sv, "tavelrune"sv, "tavelrune:"sv},
    {"tavelrune://"sv, "tavelrune"sv, "tavelrune://"sv},
    {"tavelrune:///path"sv, "tavelrune"sv, "tavelrune:///path"sv},
    {"tavelrune://h/a/../b/./c"sv, "tavelrune"sv, "tavelrune://h/b/c"sv},
    {"tavelrune://h/%2e%2E/x"sv, "tavelrune"sv, "tavelrune://h/x"sv},
    {"tavelrune://user:pa:ss@Host:99/p"sv, "tavelrune"sv, "tavelrune://user:pa%3Ass@Host:99/p"sv},
    {"tavelrune://[::1]:80/"sv, "tavelrune"sv, "tavelrune://[::1]:80/"sv},
    {"tavelrune://a b/"sv, ""sv, ""sv},
    {"tavelrune://a%zz/"sv, "tavelrune"sv, "tavelrune://a%zz/"sv},
    {"tavelrune://x/ä?ö#ü"sv, "tavelrune"sv, "tavelrune://x/%C3%A4?%C3%B6#%C3%BC"sv},
    {"tavelrune:op aque ?q#f"sv, "tavelrune"sv, "tavelrune:op aque ?q#f"sv},
    {"tavelrune:op aque"sv, "tavelrune"sv, "tavelrune:op aque"sv},
    {"tavelrune://h/\"<>`{}^|"sv, "tavelrune"sv, "tavelrune://h/%22%3C%3E%60%7B%7D^|"sv},
    {"tavelrune://h/?\"<>'`"sv, "tavelrune"sv, "tavelrune://h/?%22%3C%3E'`"sv},
    {"tavelrune://h/#\"<>` "sv, "tavelrune"sv, "tavelrune://h/#%22%3C%3E%60"sv},
    {"tavelrune://h\\x"sv, ""sv, ""sv},
    {"tavelrune://münchen.de/"sv, "tavelrune"sv, "tavelrune://m%C3%BCnchen.de/"sv},
    {"tav+el.run-e1://x"sv, "tav+el.run-e1"sv, "tav+el.run-e1://x"sv},
    {"--minimized"sv, ""sv, ""sv},
    {""sv, ""sv, ""sv},
    {"   "sv, ""sv, ""sv},
    {"1abc:x"sv, ""sv, ""sv},
    {"a:"sv, "a"sv, "a:"sv},
    {"https://example.com/a/../b"sv, "https"sv, "https://example.com/b"sv},
    {"HTTPS://EXAMPLE.COM:443/"sv, "https"sv, "https://example.com/"sv},
    {"http://example.com:80/x"sv, "http"sv, "http://example.com/x"sv},
    {"http://example.com:8080"sv, "http"sv, "http://example.com:8080/"sv},
    {"http://example.com:65535/"sv, "http"sv, "http://example.com:65535/"sv},
    {"http://example.com:65536/"sv, ""sv, ""sv},
    {"http://example.com:8a/"sv, ""sv, ""sv},
    {"http://example.com:/"sv, "http"sv, "http://example.com/"sv},
    {"http://example.com:0080/"sv, "http"sv, "http://example.com/"sv},
    {"ws://h:80/"sv, "ws"sv, "ws://h/"sv},
    {"wss://h:443/"sv, "wss"sv, "wss://h/"sv},
    {"ftp://h:21/"sv, "ftp"sv, "ftp://h/"sv},
    {"http:example.com"sv, "http"sv, "http://example.com/"sv},
    {"http:\\\\example.com\\a\\b"sv, "http"sv, "http://example.com/a/b"sv},
    {"http:///example.com"sv, "http"sv, "http://example.com/"sv},
    {"https://"sv, ""sv, ""sv},
    {"https://user@/"sv, ""sv, ""sv},
    {"https://@h/"sv, "https"sv, "https://h/"sv},
    {"https://u:p@h/"sv, "https"sv, "https://u:p@h/"sv},
    {"https://u@@h/"sv, "https"sv, "https://u%40@h/"sv},
    {"https://u:p:q@h/"sv, "https"sv, "https://u:p%3Aq@h/"sv},
    {"https://a b/"sv, ""sv, ""sv},
    {"https://a%20b/"sv, ""sv, ""sv},
    {"https://a<b/"sv, ""sv, ""sv},
    {"https://ex%41mple.com/"sv, "https"sv, "https://example.com/"sv},
    {"https://%zz/"sv, ""sv, ""sv},
    {"https://h/a b?c d#e f"sv, "https"sv, "https://h/a%20b?c%20d#e%20f"sv},
    {"https://h/?q='x'"sv, "https"sv, "https://h/?q=%27x%27"sv},
    {"https://h/%2e/%2E%2e/./a/.."sv, "https"sv, "https://h/"sv},
    {"https://h/a/%2e%2"sv, "https"sv, "https://h/a/%2e%2"sv},
    {"https://h/.."sv, "https"sv, "https://h/"sv},
    {"https://h/a/."sv, "https"sv, "https://h/a/"sv},
    {"https://h/a/..?x"sv, "https"sv, "https://h/?x"sv},
    {"https://h/é?é#é"sv, "https"sv, "https://h/%C3%A9?%C3%A9#%C3%A9"sv},
    {"https://h/😀"sv, "https"sv, "https://h/%F0%9F%98%80"sv},
    {"https://h/%c3%a9"sv, "https"sv, "https://h/%c3%a9"sv},
    {"  \t https://h/\tx\ny\r  "sv, "https"sv, "https://h/xy"sv},
    {"\u0001https://h/\u0001"sv, "https"sv, "https://h/"sv},
    {"https://h/\u0000x"sv, "https"sv, "https://h/%00x"sv},
    {"https://192.168.0.1/"sv, "https"sv, "https://192.168.0.1/"sv},
    {"https://0x7f.1/"sv, "https"sv, "https://127.0.0.1/"sv},
    {"https://0300.0250.1/"sv, "https"sv, "https://192.168.0.1/"sv},
    {"https://4294967295/"sv, "https"sv, "https://255.255.255.255/"sv},
    {"https://4294967296/"sv, ""sv, ""sv},
    {"https://1.2.3.4.5/"sv, ""sv, ""sv},
    {"https://1.2.3.256/"sv, ""sv, ""sv},
    {"https://1.2.3.4./"sv, "https"sv, "https://1.2.3.4/"sv},
    {"https://1.2.3.09/"sv, ""sv, ""sv},
    {"https://foo.0x/"sv, ""sv, ""sv},
    {"https://foo.09/"sv, ""sv, ""sv},
    {"https://127.1/"sv, "https"sv, "https://127.0.0.1/"sv},
    {"https://[::1]/"sv, "https"sv, "https://[::1]/"sv},
    {"https://[0:0:0:0:0:0:0:1]/"sv, "https"sv, "https://[::1]/"sv},
    {"https://[1:0:0:2:0:0:0:3]/"sv, "https"sv, "https://[1:0:0:2::3]/"sv},
    {"https://[1:0::0:0:3]/"sv, "https"sv, "https://[1::3]/"sv},
    {"https://[::ffff:192.168.0.1]/"sv, "https"sv, "https://[::ffff:c0a8:1]/"sv},
    {"https://[2001:DB8::A]:8443/x"sv, "https"sv, "https://[2001:db8::a]:8443/x"sv},
    {"https://[1:2:3:4:5:6:7:8:9]/"sv, ""sv, ""sv},
    {"https://[::1/"sv, ""sv, ""sv},
    {"https://[g::]/"sv, ""sv, ""sv},
    {"https://[1::2::3]/"sv, ""sv, ""sv},
    {"https://Ex.COM./"sv, "https"sv, "https://ex.com./"sv},
    {"https://bücher.de/"sv, "https"sv, "https://xn--bcher-kva.de/"sv},
    {"https://BÜCHER.de/"sv, "https"sv, "https://xn--bcher-kva.de/"sv},
    {"https://xn--bcher-kva.de/"sv, "https"sv, "https://xn--bcher-kva.de/"sv},
    {"https://例え.jp/"sv, "https"sv, "https://xn--r8jz45g.jp/"sv},
    {"https://faß.de/"sv, "https"sv, "https://xn--fa-hia.de/"sv},
    {"https://ＥＸＡＭＰＬＥ.com/"sv, "https"sv, "https://example.com/"sv},
    {"https://a。b/"sv, "https"sv, "https://a.b/"sv},
    {"https://xn--/"sv, ""sv, ""sv},
    {"https://h?q#f"sv, "https"sv, "https://h/?q#f"sv},
    {"https://h#f?q"sv, "https"sv, "https://h/#f?q"sv},
    {"https://h/?"sv, "https"sv, "https://h/?"sv},
    {"https://h/#"sv, "https"sv, "https://h/#"sv},
    {"mailto:someone@example.com"sv, "mailto"sv, "mailto:someone@example.com"sv},
    {"MAILTO:Someone@Example.COM?subject=Hi there"sv, "mailto"sv, "mailto:Someone@Example.COM?subject=Hi%20there"sv},
    {"tel:+1-555-0100"sv, "tel"sv, "tel:+1-555-0100"sv},
    {"file:///home/user/a.txt"sv, "file"sv, "file:///home/user/a.txt"sv},
    {"file://localhost/etc/x"sv, "file"sv, "file:///etc/x"sv},
    {"file://host/share/x"sv, "file"sv, "file://host/share/x"sv},
    {"file:///C|/x"sv, "file"sv, "file:///C:/x"sv},
    {"file:/x/../../y"sv, "file"sv, "file:///y"sv},
    {"file:c:\\x\\..\\..\\y"sv, "file"sv, "file:///c:/y"sv},
    {"javascript:alert(1)"sv, "javascript"sv, "javascript:alert(1)"sv},
    {"data:text/plain,a b"sv, "data"sv, "data:text/plain,a b"sv},
    {"about:blank"sv, "about"sv, "about:blank"sv},
    {"non-special://h:0/p"sv, "non-special"sv, "non-special://h:0/p"sv},
    {"non-special://H:65536/"sv, ""sv, ""sv},
    {"non-special:/a/../..//b"sv, "non-special"sv, "non-special:/.//b"sv},
    {"non-special://h/%41"sv, "non-special"sv, "non-special://h/%41"sv},
    {"blob:https://h/uuid"sv, "blob"sv, "blob:https://h/uuid"sv},
    {"urn:isbn:0451450523"sv, "urn"sv, "urn:isbn:0451450523"sv},
    {"http://h/ÿĀ"sv, "http"sv, "http://h/%C3%BF%C4%80"sv},
    {"http://[::127.0.0.1]/"sv, "http"sv, "http://[::7f00:1]/"sv},
    {"http://[::1.2.3]/"sv, ""sv, ""sv},
    {"http://%30%78%37%66.1/"sv, "http"sv, "http://127.0.0.1/"sv},
    {"http://h:65535"sv, "http"sv, "http://h:65535/"sv},
    {"sc://ñ/"sv, "sc"sv, "sc://%C3%B1/"sv},
    {"sc://%/"sv, "sc"sv, "sc://%/"sv},
    {"sc://@/"sv, ""sv, ""sv},
    {"sc://te@s:t@/"sv, ""sv, ""sv},
    {"sc://:/"sv, ""sv, ""sv},
    {"sc://:12/"sv, ""sv, ""sv},
    {"sc://[/"sv, ""sv, ""sv},
    {"sc://\\/"sv, ""sv, ""sv},
    {"sc://]/"sv, ""sv, ""sv},
    {"sc:\\../"sv, "sc"sv, "sc:\\../"sv},
    {"sc::a@example.net"sv, "sc"sv, "sc::a@example.net"sv},
    {"sc://ñ.test/"sv, "sc"sv, "sc://%C3%B1.test/"sv},
    {"https://h/^x"sv, "https"sv, "https://h/^x"sv},
    {"https://us er:p\"w@h/"sv, "https"sv, "https://us%20er:p%22w@h/"sv},
    {"https://a:b@h:8080a/"sv, ""sv, ""sv},
    {"http://ex.com\\?x"sv, "http"sv, "http://ex.com/?x"sv},
    {"tavelrune://auth-callback?code=a%2Fb&state=é"sv, "tavelrune"sv,
     "tavelrune://auth-callback?code=a%2Fb&state=%C3%A9"sv},
    {"tavelrune://auth-callback/?code=x"sv, "tavelrune"sv, "tavelrune://auth-callback/?code=x"sv},
    {"TaVeLrUnE:AUTH"sv, "tavelrune"sv, "tavelrune:AUTH"sv},
    {"tavelrune:\\\\x"sv, "tavelrune"sv, "tavelrune:\\\\x"sv},
    {"sc://h/.."sv, "sc"sv, "sc://h"sv},
    {"sc://h/a/.."sv, "sc"sv, "sc://h/"sv},
    {"sc:/.."sv, "sc"sv, "sc:"sv},
    {"tavelrune:///..?q"sv, "tavelrune"sv, "tavelrune://?q"sv},
    {"https://ϲ/"sv, "https"sv, "https://xn--4xa/"sv},
    {"https://İ/"sv, "https"sv, "https://xn--i-9bb/"sv},
    {"https://\u0301a/"sv, ""sv, ""sv},
    {"https://a\u200db/"sv, ""sv, ""sv},
    {"https://σ.ς.ß.ẞ/"sv, "https"sv, "https://xn--4xa.xn--3xa.xn--zca.ss/"sv},
    {"http://xn--xn--/"sv, "http"sv, "http://xn--xn--/"sv},
    {"https://xn--a/"sv, ""sv, ""sv},
    {"https://xn--0x7f/"sv, ""sv, ""sv},
    {"https://\u0345x/"sv, "https"sv, "https://xn--x-fmb/"sv},
};

void PrintTo(const UrlCase& c, std::ostream* out) { *out << '"' << c.input << '"'; }

class UrlTable : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlTable, ParsesLikeBrowsers) {
  const UrlCase& c = GetParam();
  const auto url = shell::parse_url(c.input);
  if (c.scheme.empty()) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    if (!url) {
      EXPECT_FALSE(url.error().text.empty());
    }
    return;
  }
  ASSERT_TRUE(url.has_value()) << url.error().text;
  EXPECT_EQ(url->scheme, c.scheme);
  EXPECT_EQ(url->href(), c.href);
  // The normalised form is a fixed point.
  const auto again = shell::parse_url(url->href());
  ASSERT_TRUE(again.has_value()) << again.error().text;
  EXPECT_EQ(again->href(), c.href);
}

INSTANTIATE_TEST_SUITE_P(Node, UrlTable, ::testing::ValuesIn(url_cases));

TEST(Url, ComponentsOfALink) {
  const auto url = shell::parse_url("TAVELRUNE://user:pw@Auth-Callback:7/a/b?code=x#top");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, "tavelrune");
  EXPECT_EQ(url->username, "user");
  EXPECT_EQ(url->password, "pw");
  EXPECT_EQ(url->host, "Auth-Callback");
  EXPECT_EQ(url->port, 7);
  EXPECT_EQ(url->pathname(), "/a/b");
  EXPECT_EQ(url->query, "code=x");
  EXPECT_EQ(url->fragment, "top");
}

TEST(Url, InvalidUtf8BecomesReplacementCharacters) {
  const auto url = shell::parse_url("tavelrune://h/\xff");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href(), "tavelrune://h/%EF%BF%BD");
}

TEST(Url, SpecialSchemes) {
  for (const auto* scheme : {"http", "https", "ws", "wss", "ftp", "file"}) {
    EXPECT_TRUE(shell::is_special_scheme(scheme)) << scheme;
  }
  for (const auto* scheme : {"tavelrune", "mailto", "HTTP", ""}) {
    EXPECT_FALSE(shell::is_special_scheme(scheme)) << scheme;
  }
}

}  // namespace
