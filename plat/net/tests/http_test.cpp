// Against real servers on 127.0.0.1: Debian's lighttpd (files, ranges, TLS)
// and the tests' own server (forms, silence, endless streams).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "loopback_server.h"
#include "plat/base/ticks.h"
#include "plat/net/http.h"
#include "resident_memory.h"
#include "temp_dir.h"
#include "web_server.h"

namespace {

using namespace plat::net;
using testsupport::LoopbackServer;
using testsupport::SeenRequest;
using testsupport::ServerConnection;

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
  return s;
}

class LighttpdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content_ = Pattern(100000);
    docs_.Write("media.zq", content_);
    if (!server_.Start(docs_.path())) GTEST_SKIP() << "lighttpd did not start: " << server_.Log();
  }
  testsupport::TempDir docs_;
  testsupport::WebServer server_;
  std::string content_;
};

TEST_F(LighttpdTest, WholeFileAndByteRanges) {
  HttpClient client;
  Request whole;
  whole.url = server_.Url("/media.zq");
  Response r = client.Perform(whole);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, content_);

  struct Case {
    int64_t first, last;
    size_t expectOffset, expectLength;
  } cases[] = {{0, 4095, 0, 4096}, {4096, 4096, 4096, 1}, {99000, -1, 99000, 1000}, {99990, 200000, 99990, 10}};
  for (const auto& c : cases) {
    Request q;
    q.url = whole.url;
    q.rangeFirst = c.first;
    q.rangeLast = c.last;
    Response p = client.Perform(q);  // the same client: the handle is reused
    ASSERT_TRUE(p.ok()) << p.error;
    EXPECT_EQ(p.status, 206) << c.first;
    EXPECT_EQ(p.body, content_.substr(c.expectOffset, c.expectLength)) << c.first;
    EXPECT_NE(p.Header("content-range").find(std::to_string(c.expectOffset) + "-"), std::string::npos);
  }
}

TEST_F(LighttpdTest, StatusOfAMissingFileIsAReply) {
  Request q;
  q.url = server_.Url("/nothing.zq");
  Response r = Perform(q);
  EXPECT_EQ(r.result, Result::Ok);
  EXPECT_EQ(r.status, 404);
}

TEST(Http, TlsPeerIsVerified) {
  testsupport::TempDir docs;
  docs.Write("a.txt", "secret page");
  testsupport::WebServer server;
  if (!server.Start(docs.path(), true)) GTEST_SKIP() << "lighttpd with TLS did not start: " << server.Log();
  Request q;
  q.url = server.Url("/a.txt");
  Response untrusted = Perform(q);
  EXPECT_EQ(untrusted.result, Result::TlsFailed) << untrusted.error;
  EXPECT_TRUE(untrusted.body.empty());

  q.caFile = server.caFile();
  Response trusted = Perform(q);
  ASSERT_TRUE(trusted.ok()) << trusted.error;
  EXPECT_EQ(trusted.body, "secret page");
}

TEST(Http, PostBodyAndMultipartFormArrive) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest& r, ServerConnection& c) {
    c.Send(LoopbackServer::Reply(200, r.Header("Content-Type") + "\n" + r.body));
  }));
  Request plain;
  plain.url = server.Url("/post.php?x=1");
  plain.method = "POST";
  plain.body = std::string("a=1&b=\0two", 10);
  plain.headers = {"Content-Type: application/x-www-form-urlencoded", "X-Test: yes"};
  plain.userAgent = "zqPlayer";
  Response r = Perform(plain);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "application/x-www-form-urlencoded\n" + plain.body);

  Request form;
  form.url = server.Url("/upload");
  form.method = "POST";
  const std::string block = Pattern(70000);
  form.form = {{"sessionid", "s-42", "", ""}, {"block", block, "part1.bin", "application/octet-stream"}};
  int64_t sentTotal = 0;
  form.onProgress = [&](int64_t sent, int64_t, int64_t, int64_t) { sentTotal = std::max(sentTotal, sent); };
  Response f = Perform(form);
  ASSERT_TRUE(f.ok()) << f.error;
  EXPECT_EQ(f.body.rfind("multipart/form-data; boundary=", 0), 0u) << f.body.substr(0, 80);
  EXPECT_NE(f.body.find("name=\"sessionid\"\r\n\r\ns-42\r\n"), std::string::npos);
  EXPECT_NE(f.body.find("name=\"block\"; filename=\"part1.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                        block + "\r\n"),
            std::string::npos);
  EXPECT_GE(sentTotal, 70000);

  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/post.php?x=1");
  EXPECT_EQ(seen[0].Header("User-Agent"), "zqPlayer");
  EXPECT_EQ(seen[0].Header("X-Test"), "yes");
}

// A server that accepts and never answers: the abort callback ends the wait.
TEST(Http, AbortEndsASilentRequest) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, ServerConnection& c) {
    while (!c.stopping()) plat::Sleep(10);
  }));
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    plat::Sleep(200);
    stop = true;
  });
  Request q;
  q.url = server.Url("/never");
  q.stallTimeoutMs = 0;
  q.abort = [&] { return stop.load(); };
  const auto t0 = std::chrono::steady_clock::now();
  Response r = Perform(q);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  stopper.join();
  EXPECT_EQ(r.result, Result::Aborted);
  EXPECT_LT(ms, 5000);  // not a speed target: without the abort this never returns
}

TEST(Http, StalledReplyTimesOut) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, ServerConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly a little");
    while (!c.stopping()) plat::Sleep(10);
  }));
  Request q;
  q.url = server.Url("/slow");
  q.stallTimeoutMs = 500;
  Response r = Perform(q);
  EXPECT_EQ(r.result, Result::Timeout) << r.error;

  Request t;
  t.url = server.Url("/slow");
  t.stallTimeoutMs = 0;
  t.totalTimeoutMs = 300;
  EXPECT_EQ(Perform(t).result, Result::Timeout);
}

TEST(Http, StreamingSinkGetsDataAndCanStop) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, ServerConnection& c) {
    if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
    for (int i = 0; !c.stopping(); ++i) {
      if (!c.Send(std::string(1000, static_cast<char>('a' + i % 26)))) return;
      plat::Sleep(5);
    }
  }));
  Request q;
  q.url = server.Url("/live");
  std::string got;
  long status = 0;
  q.onData = [&](long s, const uint8_t* d, size_t n) {
    status = s;
    got.append(reinterpret_cast<const char*>(d), n);
    return got.size() < 5000;
  };
  Response r = Perform(q);
  EXPECT_EQ(r.result, Result::Aborted);
  EXPECT_EQ(status, 200);
  ASSERT_GE(got.size(), 5000u);
  EXPECT_EQ(got.substr(0, 2000), std::string(1000, 'a') + std::string(1000, 'b'));
  EXPECT_TRUE(r.body.empty());
}

// Servers that never stop sending: every request ends by its limits, within
// its deadline and without the reply piling up in memory.
void EndlessBody(ServerConnection& c, std::string_view head) {
  if (!c.Send(head)) return;
  const bool chunked = head.find("chunked") != std::string_view::npos;
  const std::string chunk = (chunked ? "10000\r\n" : "") + std::string(64 * 1024, 'x') + (chunked ? "\r\n" : "");
  while (!c.stopping() && c.Send(chunk)) {
  }
}

int64_t ElapsedMs(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

TEST(Http, EndlessReplyStopsAtTheSizeLimit) {
  struct Case {
    const char* name;
    const char* head;
    bool sink;
  };
  const Case cases[] = {
      {"no length, body kept", "HTTP/1.0 200 OK\r\n\r\n", false},
      {"no length, sink", "HTTP/1.0 200 OK\r\n\r\n", true},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", false},
  };
  for (const Case& k : cases) {
    LoopbackServer server;
    ASSERT_TRUE(server.Start([&](const SeenRequest&, ServerConnection& c) { EndlessBody(c, k.head); }));
    Request q;
    q.url = server.Url("/endless");
    q.maxReplyBytes = 1u << 20;
    size_t sunk = 0;
    if (k.sink) q.onData = [&](long, const uint8_t*, size_t n) { return (sunk += n), true; };
    const int64_t rss0 = testsupport::ResidentBytes();
    const auto t0 = std::chrono::steady_clock::now();
    const Response r = Perform(q);
    EXPECT_EQ(r.result, Result::TooLarge) << k.name << ": " << r.error;
    EXPECT_LE(r.body.size(), 1u << 20) << k.name;
    EXPECT_LE(sunk, 1u << 20) << k.name;
    EXPECT_LT(ElapsedMs(t0), 10000) << k.name;
    EXPECT_LT(testsupport::ResidentBytes() - rss0, 64 << 20) << k.name;
  }
}

TEST(Http, AnnouncedLengthPastTheLimitIsRefusedUnread) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, ServerConnection& c) {
    EndlessBody(c, "HTTP/1.1 200 OK\r\nContent-Length: 46170898432\r\n\r\n");
  }));
  Request q;
  q.url = server.Url("/huge");
  q.maxReplyBytes = 4096;
  const Response r = Perform(q);
  EXPECT_EQ(r.result, Result::TooLarge) << r.error;
  EXPECT_TRUE(r.body.empty());
}

// One byte every 300 ms keeps the stall limit happy forever; the lowest rate
// and the total deadline do not.
TEST(Http, DrippingServerEndsByRateOrDeadline) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, ServerConnection& c) {
    if (!c.Send("HTTP/1.0 200 OK\r\n\r\n")) return;
    while (!c.stopping() && c.Send("x")) plat::Sleep(300);
  }));
  Request byRate;
  byRate.url = server.Url("/drip");
  byRate.totalTimeoutMs = 0;
  byRate.minBytesPerSecond = 100;
  byRate.lowSpeedWindowMs = 2000;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Perform(byRate).result, Result::Timeout);
  EXPECT_LT(ElapsedMs(t0), 8000);

  Request byDeadline;
  byDeadline.url = server.Url("/drip");
  byDeadline.totalTimeoutMs = 1500;
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Perform(byDeadline).result, Result::Timeout);
  const int64_t ms = ElapsedMs(t0);
  EXPECT_GE(ms, 1400);
  EXPECT_LT(ms, 6000);
}

TEST(Http, RefusedAndUnusableRequests) {
  LoopbackServer probe;
  ASSERT_TRUE(probe.Start([](const SeenRequest&, ServerConnection&) {}));
  const std::string url = probe.Url("/x");
  probe.Stop();  // nobody listens on that port any more
  Request q;
  q.url = url;
  EXPECT_EQ(Perform(q).result, Result::ConnectFailed);
  for (const char* bad : {"", "ftp://127.0.0.1/x", "file:///etc/passwd", "/local/file"}) {
    Request b;
    b.url = bad;
    EXPECT_EQ(Perform(b).result, Result::BadRequest) << bad;
  }
  Request put;
  put.url = url;
  put.method = "PUT";
  EXPECT_EQ(Perform(put).result, Result::BadRequest);
}

size_t MemoryMaps() {
  std::ifstream maps("/proc/self/maps");
  size_t n = 0;
  for (std::string line; std::getline(maps, line);) ++n;
  return n;
}

// A long run of requests, as a fuzzer of replies makes: neither the client
// nor the server keeps anything mapped per request (a finished connection's
// thread, left unjoined, kept its stack mapped until the maps ran out).
TEST(Http, ALongRunOfRequestsKeepsTheMemoryMapsFlat) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start(
      [](const SeenRequest&, ServerConnection& c) { c.Send(LoopbackServer::Reply(200, "<url>ab</url>")); }));
  Request req;
  req.url = server.Url("/norv/getfolder/");
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Perform(req).ok());
  const size_t before = MemoryMaps();
  constexpr int kRequests = 400;
  for (int i = 0; i < kRequests; ++i) ASSERT_TRUE(Perform(req).ok()) << i;
  EXPECT_LT(MemoryMaps(), before + kRequests / 10) << "maps before: " << before;
}

}  // namespace
