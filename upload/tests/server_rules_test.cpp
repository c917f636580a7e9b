// The digest, the server address, the URL rules and the reading of the
// server's replies, including the values a server may send malformed.
#include <gtest/gtest.h>

#include "upload/server_address.h"
#include "upload/server_replies.h"
#include "upload/text_digest.h"

namespace {

using namespace upload;

TEST(TextDigest, Md5UpperHexAndTheLoginsDoubleDigest) {
  EXPECT_EQ(modEncrypt::HashString(""), "D41D8CD98F00B204E9800998ECF8427E");
  // A digest with bytes under 16 keeps its leading zeros.
  EXPECT_EQ(modEncrypt::HashString("jk8ssl"), "0000000018E6137AC2CAAB16074784A6");
  EXPECT_EQ(modEncrypt::HashString("abc").size(), 32u);
  // md5("900150983cd24fb0d6963f7d28e17f72") of md5("abc").
  EXPECT_EQ(modEncrypt::PasswordDigest("abc"), "ec0405c5aef93e771cd80e0db180b88b");
}

TEST(ServerAddressTest, SchemeIsKept) {
  struct Case {
    const char* typed;
    bool https;
    const char* host;
    const char* url;
    const char* stored;
  } cases[] = {
      {"  course.example:8080 ", false, "course.example:8080", "http://course.example:8080/norv/getfolder/",
       "course.example:8080"},
      {"http://c.example/", false, "c.example", "http://c.example/norv/getfolder/", "c.example"},
      {"HTTPS://c.example", true, "c.example", "https://c.example/norv/getfolder/", "https://c.example"},
      {"https://127.0.0.1:4443//", true, "127.0.0.1:4443", "https://127.0.0.1:4443/norv/getfolder/",
       "https://127.0.0.1:4443"},
  };
  for (const Case& c : cases) {
    const ServerAddress a = ServerAddress::Parse(c.typed);
    EXPECT_EQ(a.https, c.https) << c.typed;
    EXPECT_EQ(a.host, c.host) << c.typed;
    EXPECT_EQ(a.Url("/norv/getfolder/"), c.url) << c.typed;
    EXPECT_EQ(ServerAddress::Parse(a.Stored()).Url("/x"), a.Url("/x")) << c.typed;
    EXPECT_EQ(a.Stored(), c.stored);
  }
}

TEST(UrlRules, EncodeAsciiAndRoundUp) {
  EXPECT_EQ(UrlEncode("a?b&c/d=e#f@g%h i"), "a%3Fb%26c%2Fd%3De%23f%40g%25h i");
  EXPECT_TRUE(IsAsciiText(""));
  EXPECT_TRUE(IsAsciiText("host/doc?id=1~"));
  EXPECT_FALSE(IsAsciiText("h\xc3\xa9te"));
  EXPECT_FALSE(IsAsciiText("\x7f"));
  EXPECT_EQ(RoundUp(10.2f), 11);
  EXPECT_EQ(RoundUp(10.0f), 10);
  EXPECT_EQ(RoundUp(0.0f), 0);
  EXPECT_EQ(RoundUp(-1.5f), -1);
  EXPECT_EQ(RequiredMegabytes(10 * 1024 * 1024 + 200 * 1024), 11);
}

struct Doc : plat::XmlDocument {
  explicit Doc(const std::string& xml) { EXPECT_TRUE(LoadXml(xml)) << xml; }
};

TEST(Replies, FolderReplyVersionsAndCapabilities) {
  struct Case {
    const char* attr;
    bool supported, q7;
  } cases[] = {{"zqpver=\"8\"", true, false}, {"zqpver=\"7\"", true, true}, {"zqpver=\"6\"", false, false},
               {"zqpver=\"abc\"", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    Doc d(std::string("<r ") + c.attr +
                 "><errInfo/><sysinfo><enc>1</enc><privacy>1</privacy><urloverwrite>1</urloverwrite>"
                 "<url>h/doc</url></sysinfo><item/></r>");
    const FolderReply r = FolderReply::Read(d);
    EXPECT_EQ(r.supported, c.supported) << c.attr;
    EXPECT_EQ(r.q7, c.q7) << c.attr;
    EXPECT_TRUE(r.privacy && r.urlOverwrite && r.hasItems);
    EXPECT_EQ(r.docUrl, "h/doc");
    EXPECT_TRUE(IsServerEnc(d));
  }
  EXPECT_FALSE(IsServerEnc(Doc("<r><sysinfo><enc>0</enc></sysinfo></r>")));
  EXPECT_FALSE(IsServerEnc(Doc("<r/>")));
  EXPECT_TRUE(IsPasswordRefused("1102"));
  EXPECT_FALSE(IsPasswordRefused("1104"));
}

TEST(Replies, VersionReplyQuotaAndMalformedValues) {
  Doc ok("<r><slidesize>800x600</slidesize><quota><total>50</total><free>20</free><maxsize>10</maxsize>"
                "</quota><overwrite>1</overwrite><thumbnail>1</thumbnail></r>");
  VersionReply v = VersionReply::Read(ok);
  EXPECT_TRUE(v.malformed.empty());
  ASSERT_TRUE(v.slideSize.has_value());
  EXPECT_EQ(v.slideSize->first, 800);
  EXPECT_EQ(v.slideSize->second, 600);
  EXPECT_TRUE(v.wantSlides);
  EXPECT_EQ(v.overwrite, "1");
  EXPECT_EQ(QuotaRefusal(v, 11), "Exceed the maximum upload size!, maxsize=10MB, required=11MB");
  EXPECT_EQ(QuotaRefusal(v, 10), "");
  Doc full("<r><quota><total>50</total><free>2</free><maxsize>10</maxsize></quota></r>");
  EXPECT_EQ(QuotaRefusal(VersionReply::Read(full), 3),
            "No enough space to upload data, total=50MB, free=2MB, required=3MB");

  for (const char* bad : {"<r><slidesize>800</slidesize></r>", "<r><slidesize>axb</slidesize></r>",
                          "<r><slidesize>-5x10</slidesize></r>", "<r><slidesize>99999x99999</slidesize></r>",
                          "<r><quota><total>5</total><free>lots</free><maxsize>1</maxsize></quota></r>"}) {
    Doc d(bad);
    EXPECT_FALSE(VersionReply::Read(d).malformed.empty()) << bad;
  }
  // A quota missing one of its values is no quota.
  Doc partial("<r><quota><total>5</total><free>x</free></quota></r>");
  EXPECT_FALSE(VersionReply::Read(partial).hasQuota);
}

TEST(Replies, TransferReplyContentIds) {
  struct Case {
    const char* xml;
    bool valid;
    int64_t id;
  } cases[] = {{"<r><contentID>77</contentID><link>http://h/c/77</link></r>", true, 77},
               {"<r><contentID>0</contentID></r>", true, 0},
               {"<r><contentID>abc</contentID></r>", false, 0},
               {"<r/>", false, 0}};
  for (const Case& c : cases) {
    Doc d(c.xml);
    const TransferReply r = TransferReply::Read(d);
    EXPECT_EQ(r.contentIdValid, c.valid) << c.xml;
    if (c.valid) {
      EXPECT_EQ(r.contentIdValue, c.id);
    }
  }
}

TEST(Replies, OnlyWebLinksAreOpened) {
  EXPECT_TRUE(IsWebLink("http://h/c/77"));
  EXPECT_TRUE(IsWebLink("HTTPS://h/c"));
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "http://", "-e http://x", "http://a b",
                          "smb://h/x", ""})
    EXPECT_FALSE(IsWebLink(bad)) << bad;
}

}  // namespace
