// The content server's wire pieces: URL tags, parameter texts, URLs,
// replies, and the login's URL encoding.
#include <gtest/gtest.h>

#include "norv_form.h"
#include "video_site.h"

namespace {

using namespace uploadctl;

TEST(NorvForm, UrlTag) {
  struct Case {
    std::string reply;
    bool found;
    std::string tag;
  } cases[] = {
      {"<url>ab</url>", true, "ab"},
      {"<?xml?><putFile><errInfo></errInfo><url>x9</url></putFile>", true, "x9"},
      {"<url>abc", true, "abc"},                      // runs to the end
      {"<url>abcd</url>", false, ""},                 // longer than three
      {"<url></url>", false, ""},
      {"<url>a/b</url>", false, ""},                  // would change the path
      {"<url>", false, ""},
      {"<u", false, ""},
      {"no tag here", false, ""},
      {std::string(2050, ' ') + "<url>ab</url>", false, ""},  // beyond the scanned head
      {"<errInfo/><uid>12</uid>", true, "12"},        // any element whose name starts with u
  };
  for (const auto& c : cases) {
    std::string tag = "old";
    EXPECT_EQ(FindUrlTag(c.reply, tag), c.found) << c.reply;
    if (c.found) {
      EXPECT_EQ(tag, c.tag) << c.reply;
    } else {
      EXPECT_EQ(tag, "old") << c.reply;
    }
  }
}

TEST(NorvForm, ExtraParameters) {
  std::vector<Pair> p;
  ASSERT_TRUE(ParseExtraParams("tool=b.5&&url=http://h/a?x=1&privacy=", 63, p));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1], Pair("url", "http://h/a?x=1"));
  EXPECT_EQ(p[2], Pair("privacy", ""));
  EXPECT_TRUE(ParseExtraParams("", 63, p));
  EXPECT_TRUE(p.empty());

  std::string sixteen, seventeen;
  for (int i = 0; i < 16; ++i) sixteen += "n" + std::to_string(i) + "=" + std::to_string(i) + "&";
  seventeen = sixteen + "last=1";
  EXPECT_TRUE(ParseExtraParams(sixteen, 63, p));
  EXPECT_EQ(p.size(), 16u);
  EXPECT_FALSE(ParseExtraParams(seventeen, 63, p));
  EXPECT_FALSE(ParseExtraParams("a=1&novalue", 63, p));
  EXPECT_FALSE(ParseExtraParams("a=" + std::string(64, 'x'), 63, p));
  EXPECT_TRUE(ParseExtraParams("a=" + std::string(63, 'x'), 63, p));
}

TEST(NorvForm, PostParameters) {
  std::vector<Pair> p;
  ASSERT_TRUE(ParsePostParams("a%3d1%26b%3d2", 63, p));
  EXPECT_EQ(p, (std::vector<Pair>{{"a", "1"}, {"b", "2"}}));
  ASSERT_TRUE(ParsePostParams("", 63, p));
  EXPECT_TRUE(p.empty());
  ASSERT_TRUE(ParsePostParams("=&=", 63, p));  // four empty slots: two pairs
  EXPECT_EQ(p, (std::vector<Pair>{{"", ""}, {"", ""}}));
  EXPECT_FALSE(ParsePostParams("a=" + std::string(20, 'v'), 19, p));
  EXPECT_TRUE(ParsePostParams("a=" + std::string(19, 'v'), 19, p));
}

TEST(NorvForm, ServerUrls) {
  struct Case {
    const char* url;
    bool ok;
    const char* scheme;
    const char* hostPort;
    const char* path;
  } cases[] = {
      {"http://server/norv/getfolder/", true, "http", "server", "/norv/getfolder/"},
      {"https://server:8443/norv/getVersion/?v=1", true, "https", "server:8443", "/norv/getVersion/?v=1"},
      {"http://server", true, "http", "server", ""},
      {"ftp://server/x", false, "", "", ""},
      {"server/x", false, "", "", ""},
      {"http://user@server/x", false, "", "", ""},
      {"http://server/a b", false, "", "", ""},
  };
  for (const auto& c : cases) {
    ServerUrl u;
    ASSERT_EQ(SplitServerUrl(c.url, 254, u), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(u.scheme, c.scheme);
    EXPECT_EQ(u.hostPort, c.hostPort);
    EXPECT_EQ(u.path, c.path);
  }
  ServerUrl u;
  EXPECT_FALSE(SplitServerUrl("http://h/" + std::string(254, 'p'), 254, u));
  EXPECT_TRUE(SplitServerUrl("http://h/" + std::string(253, 'p'), 254, u));
}

TEST(NorvForm, Replies) {
  EXPECT_EQ(ErrorReply(ReplyRoot::PutFileBare, 1003),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><PutFile><errInfo>1003</errInfo></PutFile>");
  EXPECT_EQ(DecodeReply("\xEF\xBB\xBF<a/>"), "<a/>");
  EXPECT_EQ(DecodeReply("\xEF"), "");
  EXPECT_EQ(DecodeReply("<a>\xFF</a>"), "<a>\xEF\xBF\xBD</a>");
  const std::string id = MakeSessionId(true);
  EXPECT_EQ(id.size(), 19u);
  EXPECT_EQ(MakeSessionId(false).size(), 10u);
}

TEST(VideoSiteText, LoginEncodingKeepsOnlyItsSafeCharacters) {
  EXPECT_EQ(UrlEncodeLogin("Az09'()*-._"), "Az09'()*-._");
  EXPECT_EQ(UrlEncodeLogin("a b@c~+&=%\xC3\xA9"), "a%20b%40c%7E%2B%26%3D%25%C3%A9");
  EXPECT_EQ(XmlEscape("a&b<c>\"'"), "a&amp;b&lt;c&gt;&quot;&apos;");
}

}  // namespace
