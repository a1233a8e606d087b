#include "web/url_parts.h"

#include <gtest/gtest.h>

namespace wharfling {
namespace {

TEST(SplitUrl, TakesPortFromUrlOrScheme) {
  const struct {
    const char* url;
    const char* host;
    std::uint16_t port;
    const char* target;
  } cases[] = {
      {"http://www.example.test/a/b.cgi?x=1", "www.example.test", 80, "/a/b.cgi?x=1"},
      {"https://www.example.test/", "www.example.test", 443, "/"},
      {"HTTPS://Photo.Example.Test:8443/up", "Photo.Example.Test", 8443, "/up"},
      {"http://www.example.test", "www.example.test", 80, "/"},
      {"http://www.example.test?q=1", "www.example.test", 80, "/?q=1"},
      {"http://user:secret@www.example.test:81/p", "www.example.test", 81, "/p"},
      {"http://www.example.test/p?q#frag", "www.example.test", 80, "/p?q"},
      {"http://[::1]:8080/p", "::1", 8080, "/p"},
  };
  for (const auto& c : cases) {
    const auto parts = SplitUrl(c.url);
    ASSERT_TRUE(parts) << c.url;
    EXPECT_EQ(parts->host, c.host) << c.url;
    EXPECT_EQ(parts->port, c.port) << c.url;
    EXPECT_EQ(parts->Target(), c.target) << c.url;
  }
}

TEST(SplitUrl, RejectsWhatCannotBeSplit) {
  const char* cases[] = {
      "www.example.test/path",        // no scheme
      "ftp://www.example.test/file",  // not HTTP
      "http:///path",                 // no host
      "http://www.example.test:0/",   // port out of range
      "http://www.example.test:65536/",
      "http://www.example.test:80x/",
      "http://[::1/",
  };
  for (const char* url : cases) EXPECT_FALSE(SplitUrl(url)) << url;
}

TEST(SplitUrl, PathMustBeShorterThan256Bytes) {
  const std::string base = "http://www.example.test";
  EXPECT_TRUE(SplitUrl(base + "/" + std::string(254, 'p')));   // 255 bytes
  EXPECT_FALSE(SplitUrl(base + "/" + std::string(255, 'p')));  // 256 bytes
}

TEST(SplitUrl, QueryMustBeShorterThan1024Bytes) {
  const std::string base = "http://www.example.test/p";
  EXPECT_TRUE(SplitUrl(base + "?" + std::string(1022, 'q')));   // 1,023 bytes with the "?"
  EXPECT_FALSE(SplitUrl(base + "?" + std::string(1023, 'q')));  // 1,024 bytes
}

TEST(SplitUrl, HostMustBeShorterThan256Bytes) {
  EXPECT_TRUE(SplitUrl("http://" + std::string(255, 'h') + "/"));
  EXPECT_FALSE(SplitUrl("http://" + std::string(256, 'h') + "/"));
}

TEST(SplitUrl, DecodesPercentEscapesInPathAndQuery) {
  const auto parts = SplitUrl("http://www.example.test/a%20b/%7Euser?next=%2Fhome%3Fx%3D1&bad=%zz%4");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->path, "/a b/~user");
  EXPECT_EQ(parts->extra, "?next=/home?x=1&bad=%zz%4");
}

TEST(PercentDecode, KeepsMalformedEscapesAndPlus) {
  EXPECT_EQ(PercentDecode("a+b%41%"), "a+bA%");
  EXPECT_EQ(PercentDecode("%82%A0"), "\x82\xA0");
  EXPECT_EQ(PercentDecode("%00"), std::string(1, '\0'));
}

TEST(EscapeRequestTarget, EncodesOnlyWhatCannotStandInARequestLine) {
  EXPECT_EQ(EscapeRequestTarget("/up?a=1&f= true"), "/up?a=1&f=%20true");
  EXPECT_EQ(EscapeRequestTarget(std::string("/\r\n\t\x7F\0", 6)), "/%0D%0A%09%7F%00");
  // Reserved characters and CP932 bytes go out as they are.
  EXPECT_EQ(EscapeRequestTarget("/a?b=/c?d#e%\x82\xA0"), "/a?b=/c?d#e%\x82\xA0");
}

}  // namespace
}  // namespace wharfling
