#include <gtest/gtest.h>

#include "plat/net/http.h"

using plat::net::SplitUrl;
using plat::net::UrlParts;

TEST(SplitUrl, SchemeHostPortAndPath) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    int port;
    bool explicitPort;
    const char* path;
  } cases[] = {
      {"http://example.org/a/b.zq", "http", "example.org", 80, false, "/a/b.zq"},
      {"HTTPS://h:8443", "https", "h", 8443, true, "/"},
      {"http://h:800/Live?x=1", "http", "h", 800, true, "/Live?x=1"},
      {"http://user:pw@h:81/p", "http", "h", 81, true, "/p"},
      {"http://[::1]:8080/p", "http", "[::1]", 8080, true, "/p"},
      {"http://h?q", "http", "h", 80, false, "/?q"},
  };
  for (const auto& c : cases) {
    UrlParts u;
    ASSERT_TRUE(SplitUrl(c.url, u)) << c.url;
    EXPECT_EQ(u.scheme, c.scheme) << c.url;
    EXPECT_EQ(u.host, c.host) << c.url;
    EXPECT_EQ(u.port, c.port) << c.url;
    EXPECT_EQ(u.explicitPort, c.explicitPort) << c.url;
    EXPECT_EQ(u.path, c.path) << c.url;
  }
}

TEST(SplitUrl, RefusesWhatIsNoUrl) {
  for (const char* bad : {"/local/path.zq", "://h/p", "http://", "http://:80/p", "http://h:0/",
                          "http://h:99999/", "http://h:8a/", "ht tp://h/"}) {
    UrlParts u;
    EXPECT_FALSE(SplitUrl(bad, u)) << bad;
  }
}

TEST(EscapePath, KeepsSlashesAndUnreservedOnly) {
  EXPECT_EQ(plat::net::EscapePath("/a b/c&d=e/ü.zq"), "/a%20b/c%26d%3De/%C3%BC.zq");
  EXPECT_EQ(plat::net::EscapePath("x-y_z.~"), "x-y_z.~");
}
