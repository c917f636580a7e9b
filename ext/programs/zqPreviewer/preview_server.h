#pragma once
// The previewer's web server: GET and HEAD of the files of one folder on
// 127.0.0.1, with single byte ranges, one request a connection, each
// connection answered on a thread of its own.  Only addresses below a
// random token that the page's address carries are served: other local
// users and other sites' pages cannot guess it.  Requests for anything
// outside the folder (also through links), for another host name or of
// another method are refused.  A working folder that has not been
// published yet lacks the page's files: those are then taken from fallback
// folders (the program folder's page template and page scripts), and the
// chapters of "project.xml" from the working folder's "project.zqp".
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "plat/base/job_threads.h"

namespace zqpreview {

// What a request asks for, parsed from its head.
struct Request {
  std::string method, target, host, range;
};
// False when the head is not an HTTP/1.x request line with headers.
bool ParseRequest(const std::string& head, Request& out);

// A byte range of a file of `size` bytes: "bytes=a-b", "bytes=a-" or
// "bytes=-n".  False for other forms or a range outside the file.
bool ParseRange(const std::string& header, uint64_t size, uint64_t& first, uint64_t& last);

// The file a request target names inside root (a real path), or "" when it
// names none: percent escapes decoded, the query cut off, no ".." segment,
// and the real path of the result inside root.  "/" is the page.
std::string ResolveTarget(const std::string& root, const std::string& page, const std::string& target);

// The request a page served by the previewer holds open while it lives
// (below the token, as every address).
inline constexpr char kAliveTarget[] = "/zqpreview-alive";
// Connections answered at once; more wait to be accepted.
inline constexpr int kMaxConnections = 32;

class Server {
 public:
  ~Server();
  // Listens on a free loopback port for the folder of `page`; `media`, when
  // given, is served as "media.zq" beside the page.
  // The page need not exist when a fallback folder has it.
  bool Start(const std::string& page, const std::string& media, std::string* error);
  // Folders searched, in order, for what the page's folder does not hold.
  void AddFallback(const std::string& folder);
  // The page's address; it asks the page to hold the "alive" request open.
  std::string PageUrl() const;
  uint16_t port() const { return port_; }
  // The first segment of every address served: "/" and the token.
  const std::string& prefix() const { return prefix_; }
  // Answers requests until the page has gone (its "alive" requests all
  // closed for goneSeconds) or, while no page holds one, until no request
  // has come for idleSeconds.
  void ServeUntilIdle(int idleSeconds = 20 * 60, int goneSeconds = 15);

 private:
  // Answers one request; true when fd is kept as an "alive" request.
  bool Answer(int fd);
  // Answer on a connection's thread; hands an alive request to the loop.
  void Serve(int fd);
  std::string Find(const std::string& target) const;

  int listen_ = -1;
  uint16_t port_ = 0;
  std::string root_, page_, media_, prefix_;
  std::vector<std::string> fallbacks_;

  std::mutex mutex_;             // the fields below
  int running_ = 0;              // connections being answered
  std::vector<int> handedOver_;  // alive requests not yet in the loop's list
  std::chrono::steady_clock::time_point lastAnswer_;
  // The connections' threads (at most kMaxConnections at a time; a lock of
  // their own); last, so that they have ended before the rest goes.
  plat::JobThreads connections_;
};

}  // namespace zqpreview
