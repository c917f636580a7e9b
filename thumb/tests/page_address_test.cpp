#include "thumb/page_address.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

using thumb::AllowsRequest;
using thumb::PageAddress;
using thumb::ResolvePage;

TEST(ThumbPageAddress, WebAddressesAreTakenAsTheyAre) {
  // A blank (a comma on the command line) stays: the browser escapes it.
  for (const char* url : {"http://127.0.0.1:8080/a b.html", "https://example.org/", "HTTP://Example.org/x?y=1#z"}) {
    PageAddress page;
    std::string error;
    ASSERT_TRUE(ResolvePage(url, page, &error)) << url << ": " << error;
    EXPECT_FALSE(page.local);
    EXPECT_EQ(page.url, url);
  }
}

TEST(ThumbPageAddress, OtherSchemesAreRefused) {
  for (const char* url : {"ftp://example.org/x", "javascript:alert(1)", "chrome://version", "data:text/html,hi",
                          "about:blank", "view-source:http://h/", "http://", "https:///x", "http:x",
                          "http:// host/", "http://h/\n.html"}) {
    PageAddress page;
    std::string error;
    EXPECT_FALSE(ResolvePage(url, page, &error)) << url;
    EXPECT_FALSE(error.empty()) << url;
  }
}

class ThumbLocalPage : public ::testing::Test {
 protected:
  void SetUp() override {
    project = std::filesystem::canonical(dir.path()).string() + "/project";
    std::filesystem::create_directories(project + "/html3/img");
    std::filesystem::create_directories(dir.path() + "/private");
    dir.Write("project/html3/index.html", "<html></html>");
    dir.Write("project/html3/my page.html", "<html></html>");
    dir.Write("project/html3/img/a.png", "png");
    dir.Write("project/other.html", "<html></html>");
    dir.Write("private/secret.txt", "secret");
    std::filesystem::create_symlink(dir.path() + "/private/secret.txt", project + "/html3/link.txt");
    std::filesystem::create_symlink(dir.path() + "/private/secret.txt", project + "/html3/linked.html");
  }
  testsupport::TempDir dir;
  std::string project;
};

TEST_F(ThumbLocalPage, PathsAndFileUrlsInsideTheirFolder) {
  struct Case {
    std::string text;
    std::string wantUrl;
  } cases[] = {
      {project + "/html3/index.html", "file://" + project + "/html3/index.html"},
      {project + "/html3/./index.html", "file://" + project + "/html3/index.html"},
      {project + "//html3/my page.html", "file://" + project + "/html3/my%20page.html"},
      {"file://" + project + "/html3/my%20page.html", "file://" + project + "/html3/my%20page.html"},
      {"FILE://localhost" + project + "/html3/index.html", "file://" + project + "/html3/index.html"},
  };
  for (const Case& c : cases) {
    PageAddress page;
    std::string error;
    ASSERT_TRUE(ResolvePage(c.text, page, &error)) << c.text << ": " << error;
    EXPECT_TRUE(page.local);
    EXPECT_EQ(page.url, c.wantUrl) << c.text;
    EXPECT_EQ(page.folder, project + "/html3") << c.text;
  }
}

TEST_F(ThumbLocalPage, RelativePathsStartAtTheCurrentFolder) {
  const std::string old = std::filesystem::current_path().string();
  std::filesystem::current_path(project);
  PageAddress page;
  std::string error;
  const bool ok = ResolvePage("html3/index.html", page, &error);
  std::filesystem::current_path(old);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(page.url, "file://" + project + "/html3/index.html");
}

TEST_F(ThumbLocalPage, PagesThatLeadElsewhereAreRefused) {
  for (const std::string& text : {project + "/html3/../../private/secret.txt", project + "/html3/../other.html",
                                  project + "/html3/linked.html", project + "/html3/missing.html", project + "/html3",
                                  "file://" + project + "/html3/%2e%2e/other.html", "file://" + project + "/x%00.html",
                                  std::string("file:relative.html")}) {
    PageAddress page;
    std::string error;
    EXPECT_FALSE(ResolvePage(text, page, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST_F(ThumbLocalPage, ALocalPageLoadsOnlyFilesOfItsFolder) {
  PageAddress page;
  ASSERT_TRUE(ResolvePage(project + "/html3/index.html", page, nullptr));
  struct Case {
    std::string url;
    bool allowed;
  } cases[] = {
      {"file://" + project + "/html3/img/a.png", true},
      {"file://" + project + "/html3/img/not-there-yet.png", true},
      {"file://" + project + "/html3/my%20page.html", true},
      {"http://cdn.example.org/lib.js", true},
      {"https://cdn.example.org/lib.js", true},
      {"data:image/png;base64,AAAA", true},
      {"file://" + project + "/other.html", false},
      {"file://" + project + "/html3", false},
      {"file://" + project + "/html3/", false},
      {"file://" + project + "/html3/link.txt", false},
      {"file://" + project + "/html3/%2E%2E/other.html", false},
      {"file://" + project + "/html3x/a.png", false},
      {"file:///etc/passwd", false},
      {"chrome://version/", false},
      {"ftp://example.org/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AllowsRequest(page, c.url), c.allowed) << c.url;
}

TEST_F(ThumbLocalPage, AWebPageLoadsNoFilesAtAll) {
  PageAddress page;
  ASSERT_TRUE(ResolvePage("http://127.0.0.1/", page, nullptr));
  EXPECT_TRUE(AllowsRequest(page, "http://127.0.0.1/x.png"));
  EXPECT_FALSE(AllowsRequest(page, "file://" + project + "/html3/index.html"));
  EXPECT_FALSE(AllowsRequest(page, "file:///etc/passwd"));
}

TEST(ThumbPageAddress, PercentEscapes) {
  std::string out;
  EXPECT_TRUE(thumb::PercentDecode("a%20b%2Fc", out));
  EXPECT_EQ(out, "a b/c");
  EXPECT_FALSE(thumb::PercentDecode("a%2", out));
  EXPECT_FALSE(thumb::PercentDecode("a%zz", out));
  EXPECT_FALSE(thumb::PercentDecode("a%00", out));
  EXPECT_EQ(thumb::FileUrl("/t/a b#%.html"), "file:///t/a%20b%23%25.html");
}

}  // namespace
