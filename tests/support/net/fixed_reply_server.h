#pragma once
// A loopback server that answers every request with the bytes last set: the
// fuzzers of HTTP replies feed it the mutated reply before each request.
#include <cstdlib>
#include <mutex>
#include <string>

#include "loopback_server.h"

namespace testsupport {

class FixedReplyServer {
 public:
  // One server per process, started on first use; lives as long as it.
  static FixedReplyServer& Instance() {
    static FixedReplyServer* s = new FixedReplyServer;
    return *s;
  }
  void SetReply(std::string reply) {
    std::lock_guard<std::mutex> l(lock_);
    reply_ = std::move(reply);
  }
  std::string Url(const std::string& path) { return server_.Url(path); }

 private:
  FixedReplyServer() {
    if (!server_.Start([this](const SeenRequest&, ServerConnection& c) {
          std::string reply;
          {
            std::lock_guard<std::mutex> l(lock_);
            reply = reply_;
          }
          c.Send(reply);
        }))
      std::abort();
  }
  std::mutex lock_;
  std::string reply_;
  LoopbackServer server_;
};

}  // namespace testsupport
