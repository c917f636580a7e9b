#include "preview_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace zqpreview {
namespace {

constexpr size_t kMaxHead = 16 * 1024;
constexpr int kReadTimeoutMs = 10000;
// How often the loop looks for alive requests that answers handed over.
constexpr int kHandOverMs = 200;

// 128 random bits as 32 hex digits; empty when the system has none to give.
std::string RandomToken() {
  unsigned char bits[16];
  size_t got = 0;
  while (got < sizeof bits) {
    const ssize_t n = ::getrandom(bits + got, sizeof bits - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    got += static_cast<size_t>(n);
  }
  std::string out;
  for (unsigned char b : bits) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool Inside(const std::string& root, const std::string& path) {
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* ContentType(const std::string& path) {
  static const struct {
    const char* ext;
    const char* type;
  } kTypes[] = {{".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
                {".js", "text/javascript"},          {".wasm", "application/wasm"},
                {".css", "text/css"},                {".xml", "application/xml"},
                {".png", "image/png"},               {".gif", "image/gif"},
                {".jpg", "image/jpeg"},              {".svg", "image/svg+xml"},
                {".json", "application/json"}};
  for (const auto& t : kTypes) {
    const size_t n = std::strlen(t.ext);
    if (path.size() > n && Lower(path.substr(path.size() - n)) == t.ext) return t.type;
  }
  return "application/octet-stream";
}

bool SendAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

void SendStatus(int fd, int code, const char* text) {
  const std::string body = std::to_string(code) + " " + text + "\n";
  const std::string head = "HTTP/1.1 " + std::to_string(code) + " " + text +
                           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n";
  SendAll(fd, (head + body).data(), head.size() + body.size());
}

// Answers with an error status; the connection is not kept.
bool Refuse(int fd, int code, const char* text) {
  SendStatus(fd, code, text);
  return false;
}

}  // namespace

bool ParseRequest(const std::string& head, Request& out) {
  const size_t eol = head.find("\r\n");
  if (eol == std::string::npos) return false;
  const std::string line = head.substr(0, eol);
  const size_t a = line.find(' '), b = line.rfind(' ');
  if (a == std::string::npos || b == a || line.compare(b + 1, 7, "HTTP/1.") != 0) return false;
  out = Request{};
  out.method = line.substr(0, a);
  out.target = line.substr(a + 1, b - a - 1);
  size_t at = eol + 2;
  while (at < head.size()) {
    const size_t end = head.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    const std::string field = head.substr(at, end - at);
    const size_t colon = field.find(':');
    if (colon != std::string::npos) {
      const std::string name = Lower(Trim(field.substr(0, colon)));
      const std::string value = Trim(std::string_view(field).substr(colon + 1));
      if (name == "host") out.host = value;
      if (name == "range") out.range = value;
    }
    at = end + 2;
  }
  return !out.target.empty() && out.target[0] == '/';
}

bool ParseRange(const std::string& header, uint64_t size, uint64_t& first, uint64_t& last) {
  const std::string h = Trim(header);
  if (h.compare(0, 6, "bytes=") != 0 || size == 0) return false;
  const std::string range = h.substr(6);
  const size_t dash = range.find('-');
  if (dash == std::string::npos || range.find(',') != std::string::npos) return false;
  const std::string a = range.substr(0, dash), b = range.substr(dash + 1);
  auto number = [](const std::string& s, uint64_t& v) {
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    v = std::strtoull(s.c_str(), nullptr, 10);
    return true;
  };
  uint64_t x = 0, y = 0;
  if (a.empty()) {
    if (!number(b, y) || y == 0) return false;
    first = y >= size ? 0 : size - y;
    last = size - 1;
    return true;
  }
  if (!number(a, x) || x >= size) return false;
  if (b.empty()) {
    y = size - 1;
  } else if (!number(b, y) || y < x) {
    return false;
  }
  first = x;
  last = y >= size ? size - 1 : y;
  return true;
}

std::string ResolveTarget(const std::string& root, const std::string& page, const std::string& target) {
  std::string path = target.substr(0, target.find_first_of("?#"));
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%') {
      if (i + 2 >= path.size() || Hex(path[i + 1]) < 0 || Hex(path[i + 2]) < 0) return "";
      decoded += static_cast<char>(Hex(path[i + 1]) * 16 + Hex(path[i + 2]));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos) return "";
  if (decoded == "/") decoded += page;
  for (size_t at = 0; at <= decoded.size();) {
    const size_t next = decoded.find('/', at);
    const std::string part = decoded.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (part == "..") return "";
    if (next == std::string::npos) break;
    at = next + 1;
  }
  const std::string real = RealPath(root + decoded);
  struct stat st;
  if (real.empty() || !Inside(root, real) || ::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return real;
}

Server::~Server() {
  if (listen_ >= 0) ::close(listen_);
}

bool Server::Start(const std::string& page, const std::string& media, std::string* error) {
  const size_t cut = page.rfind('/');
  root_ = RealPath(cut == std::string::npos ? "." : cut == 0 ? "/" : page.substr(0, cut));
  page_ = cut == std::string::npos ? page : page.substr(cut + 1);
  struct stat st;
  if (root_.empty() || ::stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || page_.empty()) {
    if (error) *error = "the folder of the page " + page + " does not exist";
    return false;
  }
  if (!media.empty()) {
    media_ = RealPath(media);
    if (media_.empty()) {
      if (error) *error = "the media file " + media + " does not exist";
      return false;
    }
  }
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_, 32) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (error) *error = std::string("no loopback port to serve the page on: ") + std::strerror(errno);
    return false;
  }
  port_ = ntohs(addr.sin_port);
  const std::string token = RandomToken();
  if (token.empty()) {
    if (error) *error = "no random token for the page's address";
    return false;
  }
  prefix_ = "/" + token;
  return true;
}

void Server::AddFallback(const std::string& folder) {
  const std::string real = RealPath(folder);
  if (!real.empty()) fallbacks_.push_back(real);
}

std::string Server::Find(const std::string& target) const {
  const std::string plain = target.substr(0, target.find_first_of("?#"));
  if (!media_.empty() && plain == "/media.zq") return media_;
  std::string file = ResolveTarget(root_, page_, target);
  for (size_t i = 0; file.empty() && i < fallbacks_.size(); ++i) file = ResolveTarget(fallbacks_[i], page_, target);
  if (file.empty() && plain == "/project.xml") file = ResolveTarget(root_, page_, "/project.zqp");
  return file;
}

std::string Server::PageUrl() const {
  std::string escaped;
  for (unsigned char c : page_) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      escaped += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      escaped += buf;
    }
  }
  return "http://127.0.0.1:" + std::to_string(port_) + prefix_ + "/" + escaped + "?zqpreview";
}

void Server::ServeUntilIdle(int idleSeconds, int goneSeconds) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  std::vector<int> alive;  // the pages' open "alive" requests
  bool hadPage = false;
  int running = 0;  // connections being answered, as last seen
  for (;;) {
    // Once a page has held an alive request, the time runs from when the
    // last one closed, and only the shorter wait applies.
    const auto limit = hadPage ? std::chrono::seconds(goneSeconds) : std::chrono::seconds(idleSeconds);
    const auto left = limit - (Clock::now() - last);
    if (alive.empty() && left <= Clock::duration::zero()) break;
    std::vector<pollfd> fds{{listen_, POLLIN, 0}};
    for (int fd : alive) fds.push_back({fd, POLLIN, 0});
    int ms = kHandOverMs;
    if (alive.empty())
      ms = std::min<int>(ms, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1);
    // Connections at the limit wait in the listen queue.
    if (running >= kMaxConnections) fds[0].events = 0;
    const int r = ::poll(fds.data(), fds.size(), ms);
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (!handedOver_.empty()) hadPage = true;
      alive.insert(alive.end(), handedOver_.begin(), handedOver_.end());
      handedOver_.clear();
      running = running_;
      // An answer's end counts as activity; a connection that sends nothing
      // (a pre-connect) does not keep the server.
      if (lastAnswer_ > last) last = lastAnswer_;
    }
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    for (size_t i = fds.size(); i-- > 1;) {
      if (!fds[i].revents) continue;
      char buf[256];
      // Anything but more bytes from the page means its request has ended.
      const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(i - 1));
        last = Clock::now();
      }
    }
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    last = Clock::now();
    {
      std::lock_guard<std::mutex> g(mutex_);
      running = ++running_;
    }
    // An idle connection (a browser's pre-connect) must not hold up the rest.
    if (!connections_.Start("zqpreview conn", [this, fd] { Serve(fd); })) {
      // No thread for it: refused by closing, as a full queue would.
      ::close(fd);
      std::lock_guard<std::mutex> g(mutex_);
      running = --running_;
    }
  }
  // Each connection has answered before its thread ends.
  connections_.StopAll();
  std::unique_lock<std::mutex> g(mutex_);
  alive.insert(alive.end(), handedOver_.begin(), handedOver_.end());
  handedOver_.clear();
  for (int fd : alive) ::close(fd);
}

void Server::Serve(int fd) {
  const bool keep = Answer(fd);
  if (!keep) ::close(fd);
  std::lock_guard<std::mutex> g(mutex_);
  if (keep) handedOver_.push_back(fd);
  lastAnswer_ = std::chrono::steady_clock::now();
  --running_;
}

bool Server::Answer(int fd) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kReadTimeoutMs) <= 0) return false;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    head.append(buf, static_cast<size_t>(n));
    if (head.size() > kMaxHead) return Refuse(fd, 431, "Request Header Fields Too Large");
  }
  Request req;
  if (!ParseRequest(head, req)) return Refuse(fd, 400, "Bad Request");
  if (req.method != "GET" && req.method != "HEAD") return Refuse(fd, 405, "Method Not Allowed");
  // Only our own address: a page of another site that names it gets nothing.
  if (req.host != "127.0.0.1:" + std::to_string(port_)) return Refuse(fd, 403, "Forbidden");
  // Only the addresses below the page's token are ours to give.
  if (req.target.compare(0, prefix_.size() + 1, prefix_ + "/") != 0) return Refuse(fd, 404, "Not Found");
  req.target.erase(0, prefix_.size());
  if (req.target.substr(0, req.target.find('?')) == kAliveTarget && req.method == "GET") {
    // Held open without a length: it ends when the page goes.
    const std::string h = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nCache-Control: no-store\r\n\r\n";
    return SendAll(fd, h.data(), h.size());
  }
  const std::string file = Find(req.target);
  if (file.empty()) return Refuse(fd, 404, "Not Found");
  const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (in < 0 || ::fstat(in, &st) != 0) {
    if (in >= 0) ::close(in);
    return Refuse(fd, 404, "Not Found");
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  uint64_t first = 0, last = size ? size - 1 : 0;
  std::string status = "200 OK";
  std::string extra;
  if (!req.range.empty()) {
    if (!ParseRange(req.range, size, first, last)) {
      ::close(in);
      const std::string h = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(size) +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      SendAll(fd, h.data(), h.size());
      return false;
    }
    status = "206 Partial Content";
    extra = "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
            std::to_string(size) + "\r\n";
  }
  const uint64_t length = size ? last - first + 1 : 0;
  const std::string h = "HTTP/1.1 " + status + "\r\nContent-Type: " + ContentType(file) +
                        "\r\nContent-Length: " + std::to_string(length) +
                        "\r\nAccept-Ranges: bytes\r\nCache-Control: no-cache\r\n" + extra +
                        "Connection: close\r\n\r\n";
  if (!SendAll(fd, h.data(), h.size()) || req.method == "HEAD") {
    ::close(in);
    return false;
  }
  uint64_t at = first, left = length;
  std::string chunk(64 * 1024, '\0');
  while (left > 0) {
    const ssize_t n = ::pread(in, chunk.data(), std::min<uint64_t>(left, chunk.size()), static_cast<off_t>(at));
    if (n <= 0 || !SendAll(fd, chunk.data(), static_cast<size_t>(n))) break;
    at += static_cast<uint64_t>(n);
    left -= static_cast<uint64_t>(n);
  }
  ::close(in);
  return false;
}

}  // namespace zqpreview
