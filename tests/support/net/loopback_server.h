#pragma once
// A small HTTP server on 127.0.0.1 for tests whose server must misbehave on
// purpose (short replies, slow or endless streams, echoes of what it got).
// One thread per connection; each connection serves one request and closes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct SeenRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Value of a header (name without case), "" when absent.
  std::string Header(std::string_view name) const;
};

class ServerConnection {
 public:
  explicit ServerConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
  // False once the peer has gone or the server stops.
  bool Send(std::string_view bytes);
  bool stopping() const { return stopping_.load(); }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(const SeenRequest&, ServerConnection&)>;
  LoopbackServer() = default;
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool Start(Handler handler);
  void Stop();
  int port() const { return port_; }
  std::string Url(std::string_view path) const;
  // Requests received so far, in order.
  std::vector<SeenRequest> Requests() const;

  // A whole reply with Content-Length and Connection: close.
  static std::string Reply(int status, std::string_view body,
                           const std::vector<std::string>& headers = {});

 private:
  void AcceptLoop();
  void Serve(int fd);

  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  // Workers whose connection is done, joined by the accept loop: a thread
  // left unjoined keeps its stack mapped, and a long run of connections
  // (a fuzzer's) runs out of memory maps.
  std::vector<std::thread::id> ended_;
  std::vector<int> openFds_;
  std::vector<SeenRequest> seen_;
};

// Answers GET and HEAD from bytes in memory, with byte ranges (206), the way a
// web server serves a file.
std::string ServeBytes(const SeenRequest& r, std::string_view bytes);

}  // namespace testsupport
