#include "norv_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cctype>
#include <cstdlib>

#include "plat/proc/process.h"

namespace norvtest {
namespace {

bool IEq(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A connection, plain or TLS.
struct Conn {
  int fd;
  SSL* ssl = nullptr;
  const std::atomic<bool>& stopping;
  // > 0 bytes, 0 end, < 0 nothing yet.
  long Recv(char* buf, size_t n) {
    if (ssl && SSL_pending(ssl) > 0) return SSL_read(ssl, buf, static_cast<int>(n));
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) return -1;
    if (!ssl) {
      const ssize_t r = ::recv(fd, buf, n, 0);
      return r > 0 ? r : 0;
    }
    const int r = SSL_read(ssl, buf, static_cast<int>(n));
    if (r > 0) return r;
    const int e = SSL_get_error(ssl, r);
    return (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) ? -1 : 0;
  }
  void Send(std::string_view b) {
    while (!b.empty() && !stopping.load()) {
      const long n = ssl ? SSL_write(ssl, b.data(), static_cast<int>(b.size()))
                         : ::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      b.remove_prefix(static_cast<size_t>(n));
    }
  }
};

}  // namespace

std::string RawRequest::Header(std::string_view name) const {
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos < head.size()) {
    pos += 2;
    size_t e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    const std::string_view line(head.data() + pos, e - pos);
    const size_t c = line.find(':');
    if (c != std::string_view::npos && IEq(line.substr(0, c), name)) {
      size_t v = c + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      return std::string(line.substr(v));
    }
    pos = e;
  }
  return "";
}

bool TestServer::Start(Handler handler, const std::string& certFile, const std::string& keyFile) {
  // A TLS write to a peer that has gone (a cancelled upload) must not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  handler_ = std::move(handler);
  if (!certFile.empty()) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      if (ctx) SSL_CTX_free(ctx);
      return false;
    }
    ctx_ = ctx;
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 16) != 0) return false;
  socklen_t len = sizeof a;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  acceptThread_ = std::thread([this] {
    while (!stopping_.load()) {
      pollfd p{listenFd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> l(mu_);
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  });
  return true;
}

void TestServer::Stop() {
  if (listenFd_ < 0) return;
  stopping_ = true;
  Release();
  if (acceptThread_.joinable()) acceptThread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  std::vector<std::thread> w;
  {
    std::lock_guard<std::mutex> l(mu_);
    w.swap(workers_);
  }
  for (auto& t : w) t.join();
  if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
  ctx_ = nullptr;
}

std::string TestServer::Url(std::string_view path, bool tls) const {
  return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<RawRequest> TestServer::Requests() const {
  std::lock_guard<std::mutex> l(mu_);
  return seen_;
}

void TestServer::HoldBodies(std::function<bool(const RawRequest&)> pred) {
  std::lock_guard<std::mutex> l(mu_);
  hold_ = std::move(pred);
  released_ = false;
}

void TestServer::Release() {
  std::lock_guard<std::mutex> l(mu_);
  released_ = true;
  cv_.notify_all();
}

std::string TestServer::Reply(int status, std::string_view body) {
  return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

void TestServer::Serve(int fd) {
  Conn c{fd, nullptr, stopping_};
  if (ctx_) {
    c.ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(c.ssl, fd);
    if (SSL_accept(c.ssl) != 1) {
      SSL_free(c.ssl);
      ::close(fd);
      return;
    }
  }
  std::string in;
  char buf[4096];
  size_t headEnd = std::string::npos;
  while (headEnd == std::string::npos && !stopping_.load()) {
    const long n = c.Recv(buf, sizeof buf);
    if (n == 0) break;
    if (n > 0) in.append(buf, static_cast<size_t>(n));
    headEnd = in.find("\r\n\r\n");
  }
  if (headEnd != std::string::npos) {
    RawRequest r;
    r.head = in.substr(0, headEnd);
    r.body = in.substr(headEnd + 4);
    const std::string first = r.head.substr(0, r.head.find("\r\n"));
    const size_t s1 = first.find(' '), s2 = first.rfind(' ');
    if (s1 != std::string::npos && s2 > s1) {
      r.method = first.substr(0, s1);
      r.target = first.substr(s1 + 1, s2 - s1 - 1);
      r.version = first.substr(s2 + 1);
    }
    const std::string cl = r.Header("Content-Length");
    const size_t want = cl.empty() ? 0 : std::strtoul(cl.c_str(), nullptr, 10);
    bool hold = false;
    {
      std::lock_guard<std::mutex> l(mu_);
      hold = hold_ && hold_(r);
    }
    bool whole = true;
    while (r.body.size() < want && !stopping_.load()) {
      if (hold && r.body.size() >= 4096) {
        ++held_;
        std::unique_lock<std::mutex> l(mu_);
        cv_.wait(l, [this] { return released_; });
        hold = false;
      }
      const long n = c.Recv(buf, std::min(sizeof buf, want - r.body.size()));
      if (n == 0) {
        whole = false;
        break;
      }
      if (n > 0) r.body.append(buf, static_cast<size_t>(n));
    }
    if (!whole) {
      ++cut_;
    } else {
      {
        std::lock_guard<std::mutex> l(mu_);
        seen_.push_back(r);
      }
      c.Send(handler_(r));
    }
  }
  if (c.ssl) {
    SSL_shutdown(c.ssl);
    SSL_free(c.ssl);
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

bool TestCertificates::Make(const std::string& dir, const std::string& prefix) {
  caFile = dir + "/" + prefix + "ca.pem";
  certFile = dir + "/" + prefix + "server.pem";
  keyFile = dir + "/" + prefix + "server.key";
  const std::string caKey = dir + "/" + prefix + "ca.key", csr = dir + "/" + prefix + "server.csr",
                    ext = dir + "/" + prefix + "ext.cnf";
  if (FILE* f = std::fopen(ext.c_str(), "w")) {
    std::fputs("subjectAltName=IP:127.0.0.1\n", f);
    std::fclose(f);
  } else {
    return false;
  }
  const std::vector<std::vector<std::string>> steps = {
      {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", caFile, "-days", "2",
       "-subj", "/CN=Test CA " + prefix},
      {"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", keyFile, "-out", csr, "-subj", "/CN=127.0.0.1"},
      {"openssl", "x509", "-req", "-in", csr, "-CA", caFile, "-CAkey", caKey, "-CAcreateserial", "-out", certFile,
       "-days", "2", "-extfile", ext},
  };
  for (const auto& argv : steps) {
    plat::Process p;
    if (!p.Start(argv, {.hidden = true, .workDir = dir}) || !p.Wait(30000) || p.ExitCode() != 0) return false;
  }
  return true;
}

bool ParseForm(std::string_view body, std::string_view boundary, std::vector<FormField>& out) {
  out.clear();
  const std::string delim = "--" + std::string(boundary);
  size_t pos = 0;
  if (body.substr(0, delim.size()) != delim) return body.empty();
  for (;;) {
    pos += delim.size();
    if (body.substr(pos, 2) == "--") return pos + 2 == body.size();
    if (body.substr(pos, 2) != "\r\n") return false;
    const size_t headEnd = body.find("\r\n\r\n", pos);
    if (headEnd == std::string_view::npos) return false;
    const std::string_view head = body.substr(pos, headEnd - pos);
    FormField f;
    const size_t n = head.find("name=\"");
    if (n == std::string_view::npos) return false;
    f.name = std::string(head.substr(n + 6, head.find('"', n + 6) - n - 6));
    f.isFile = head.find("filename=") != std::string_view::npos;
    const size_t dataStart = headEnd + 4;
    const size_t next = body.find("\r\n" + delim, dataStart);
    if (next == std::string_view::npos) return false;
    f.value = std::string(body.substr(dataStart, next - dataStart));
    out.push_back(std::move(f));
    pos = next + 2;
  }
}

std::string FieldValue(const std::vector<FormField>& f, std::string_view name) {
  for (const auto& x : f)
    if (x.name == name) return x.value;
  return "<absent>";
}

}  // namespace norvtest
