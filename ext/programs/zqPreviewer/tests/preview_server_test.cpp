#include "preview_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using zqpreview::ParseRange;
using zqpreview::ResolveTarget;

TEST(PreviewRange, Forms) {
  struct Case {
    const char* header;
    uint64_t size;
    bool ok;
    uint64_t first, last;
  } cases[] = {
      {"bytes=0-4095", 10000, true, 0, 4095},   {"bytes=100-", 1000, true, 100, 999},
      {"bytes=-10", 1000, true, 990, 999},      {"bytes=-5000", 1000, true, 0, 999},
      {"bytes=900-5000", 1000, true, 900, 999}, {"bytes=1000-1001", 1000, false, 0, 0},
      {"bytes=5-4", 1000, false, 0, 0},         {"bytes=0-1,4-5", 1000, false, 0, 0},
      {"items=0-1", 1000, false, 0, 0},         {"bytes=-0", 1000, false, 0, 0},
      {"bytes=a-3", 1000, false, 0, 0},         {"bytes=0-1", 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    uint64_t first = 0, last = 0;
    EXPECT_EQ(ParseRange(c.header, c.size, first, last), c.ok) << c.header;
    if (c.ok) {
      EXPECT_EQ(first, c.first) << c.header;
      EXPECT_EQ(last, c.last) << c.header;
    }
  }
}

class PreviewFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zqpreview-XXXXXX";
    base_ = fs::canonical(::mkdtemp(tmpl));
    root_ = base_ / "site";
    fs::create_directories(root_ / "icons");
    std::ofstream(root_ / "index.html") << "<p>page</p>";
    std::ofstream(root_ / "icons" / "cursor gif.gif") << "GIF";
    std::ofstream(base_ / "secret.txt") << "not served";
    fs::create_symlink(base_ / "secret.txt", root_ / "link.txt");
  }
  void TearDown() override { fs::remove_all(base_); }
  std::string Resolve(const std::string& target) { return ResolveTarget(root_.string(), "index.html", target); }

  fs::path base_, root_;
};

TEST_F(PreviewFolder, OnlyFilesOfTheFolder) {
  EXPECT_EQ(Resolve("/"), (root_ / "index.html").string());
  EXPECT_EQ(Resolve("/index.html?x=1"), (root_ / "index.html").string());
  EXPECT_EQ(Resolve("/icons/cursor%20gif.gif"), (root_ / "icons" / "cursor gif.gif").string());
  for (const char* refused : {"/../secret.txt", "/icons/../../secret.txt", "/%2e%2e/secret.txt", "/link.txt",
                              "/icons", "/missing.html", "/index.html%00", "/%zz", "/icons%5c..%5cindex.html"})
    EXPECT_EQ(Resolve(refused), "") << refused;
}

// One request to a running server: the reply's head and body.
std::string Ask(uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "";
  ::send(fd, request.data(), request.size(), 0);
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return reply;
}

TEST_F(PreviewFolder, ServesRangesOfThePageAndTheMedia) {
  {
    std::ofstream media(base_ / "lesson.qvm", std::ios::binary);
    for (int i = 0; i < 10000; ++i) media.put(static_cast<char>(i % 251));
  }
  fs::create_directories(base_ / "template");
  std::ofstream(base_ / "template" / "zqplay.js") << "// player";
  std::ofstream(base_ / "template" / "index.html") << "<p>template</p>";
  std::ofstream(root_ / "project.zqp") << "<zqp/>";
  zqpreview::Server server;
  std::string error;
  ASSERT_TRUE(server.Start((root_ / "index.html").string(), (base_ / "lesson.qvm").string(), &error)) << error;
  server.AddFallback((base_ / "template").string());
  const std::string& at = server.prefix();  // every address starts with the page's token
  ASSERT_EQ(at.size(), 33u);
  EXPECT_EQ(server.PageUrl(), "http://127.0.0.1:" + std::to_string(server.port()) + at + "/index.html?zqpreview");
  std::thread serve([&] { server.ServeUntilIdle(2); });
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";

  const std::string part =
      Ask(server.port(), "GET " + at + "/media.zq HTTP/1.1\r\n" + host + "Range: bytes=251-253\r\n\r\n");
  EXPECT_NE(part.find("HTTP/1.1 206"), std::string::npos) << part;
  EXPECT_NE(part.find("Content-Range: bytes 251-253/10000"), std::string::npos) << part;
  EXPECT_EQ(part.substr(part.size() - 3), std::string("\0\1\2", 3));

  const std::string page = Ask(server.port(), "GET " + at + "/ HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_NE(page.find("HTTP/1.1 200"), std::string::npos);  // the folder's own page, not the template's
  EXPECT_NE(page.find("text/html"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 11), "<p>page</p>");

  // What the folder lacks comes from the fallback; what it has, from itself.
  const std::string script = Ask(server.port(), "GET " + at + "/zqplay.js HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_NE(script.find("text/javascript"), std::string::npos) << script;
  EXPECT_EQ(script.substr(script.size() - 9), "// player");
  const std::string chapters = Ask(server.port(), "GET " + at + "/project.xml HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_EQ(chapters.substr(chapters.size() - 6), "<zqp/>") << "project.zqp stands in for project.xml";

  EXPECT_NE(Ask(server.port(), "GET " + at + "/../secret.txt HTTP/1.1\r\n" + host + "\r\n").find("404"),
            std::string::npos);
  EXPECT_NE(Ask(server.port(), "GET " + at + "/ HTTP/1.1\r\nHost: evil.example\r\n\r\n").find("403"),
            std::string::npos);
  EXPECT_NE(Ask(server.port(), "POST " + at + "/ HTTP/1.1\r\n" + host + "\r\n").find("405"), std::string::npos);
  // Without the token, or with another one, nothing is served.
  std::string other = at;
  other[1] = other[1] == '0' ? '1' : '0';
  for (const std::string& target : {std::string("/"), std::string("/media.zq"), other + "/", at, at + "x/"})
    EXPECT_NE(Ask(server.port(), "GET " + target + " HTTP/1.1\r\n" + host + "\r\n").find("404"), std::string::npos)
        << target;
  EXPECT_NE(
      Ask(server.port(), "GET " + at + "/media.zq HTTP/1.1\r\n" + host + "Range: bytes=20000-\r\n\r\n").find("416"),
      std::string::npos);
  serve.join();  // ends two seconds after the last request
}

// An open connection to the server on loopback, or -1.
int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(PreviewFolder, EndsSoonAfterThePageHasGoneNotWhileItLives) {
  zqpreview::Server server;
  std::string error;
  ASSERT_TRUE(server.Start((root_ / "index.html").string(), "", &error)) << error;
  std::atomic<bool> ended{false};
  std::thread serve([&] {
    server.ServeUntilIdle(3600, 1);  // the idle time would not end it
    ended = true;
  });
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  const int page = Connect(server.port());
  ASSERT_GE(page, 0);
  const std::string alive = "GET " + server.prefix() + "/zqpreview-alive HTTP/1.1\r\n" + host + "\r\n";
  ::send(page, alive.data(), alive.size(), 0);
  // While the page holds its request, the server stays and answers others.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(ended);
  EXPECT_NE(Ask(server.port(), "GET " + server.prefix() + "/ HTTP/1.1\r\n" + host + "\r\n").find("200 OK"),
            std::string::npos);
  ::close(page);
  for (int i = 0; i < 50 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(ended) << "the server outlived its page";
  if (!ended) {
    const int wake = Connect(server.port());  // lets a hung loop run out
    ::close(wake);
  }
  serve.join();
}

TEST_F(PreviewFolder, AnswersWhileAnIdleConnectionIsOpen) {
  zqpreview::Server server;
  std::string error;
  ASSERT_TRUE(server.Start((root_ / "index.html").string(), "", &error)) << error;
  std::thread serve([&] { server.ServeUntilIdle(2); });
  // A browser's pre-connect: open, nothing sent.
  const int idle = Connect(server.port());
  ASSERT_GE(idle, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = std::chrono::steady_clock::now();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(Ask(server.port(), "GET " + server.prefix() + "/ HTTP/1.1\r\n" + host + "\r\n").find("200 OK"),
              std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "held up by the idle connection";
  ::close(idle);
  serve.join();
}
