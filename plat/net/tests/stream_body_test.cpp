// POST bodies streamed from a source with their length announced first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loopback_server.h"
#include "plat/net/http.h"

namespace {

using namespace plat::net;
using testsupport::LoopbackServer;

TEST(StreamBody, ArrivesWholeWithItsLengthAndCanBeStopped) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start([](const testsupport::SeenRequest& r, testsupport::ServerConnection& c) {
    c.Send(LoopbackServer::Reply(r.target == "/moved" ? 302 : 200, "got " + std::to_string(r.body.size()),
                                 {"Location: /elsewhere"}));
  }));
  std::string body(300000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);

  for (const char* path : {"/upload", "/moved"}) {
    Request q;
    q.url = server.Url(path);
    q.method = "POST";
    q.followRedirects = false;
    q.bodySize = static_cast<int64_t>(body.size());
    size_t pos = 0, calls = 0;
    q.bodySource = [&](char* buf, size_t max) {
      const size_t n = std::min({max, size_t{1024}, body.size() - pos});
      std::memcpy(buf, body.data() + pos, n);
      pos += n;
      ++calls;
      return n;
    };
    Response r = Perform(q);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, std::string(path) == "/moved" ? 302 : 200);  // not followed
    EXPECT_GE(calls, body.size() / 1024);
  }
  EXPECT_EQ(server.Requests()[0].body, body);
  EXPECT_EQ(server.Requests()[0].Header("Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(server.Requests().size(), 2u);

  Request stop;
  stop.url = server.Url("/upload");
  stop.method = "POST";
  stop.bodySize = 100000;
  size_t given = 0;
  stop.bodySource = [&](char* buf, size_t max) -> size_t {
    if (given >= 5000) return kBodyAbort;
    const size_t n = std::min<size_t>(max, 1000);
    std::memset(buf, 'x', n);
    given += n;
    return n;
  };
  EXPECT_EQ(Perform(stop).result, Result::Aborted);
  // The server may have seen the start of the stopped request, never all of it.
  const auto seen = server.Requests();
  for (size_t i = 2; i < seen.size(); ++i) EXPECT_LT(seen[i].body.size(), 100000u);
}

}  // namespace
