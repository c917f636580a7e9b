#include "web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "plat/base/ticks.h"

namespace testsupport {
namespace {

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool Answers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

const char* FindLighttpd() {
  for (const char* p : {"/usr/sbin/lighttpd", "/usr/bin/lighttpd"})
    if (::access(p, X_OK) == 0) return p;
  return nullptr;
}

}  // namespace

bool WebServer::Start(const std::string& docRoot, bool tls) {
  const char* exe = FindLighttpd();
  if (!exe) return false;
  tls_ = tls;
  const std::string key = dir_.File("key.pem");
  if (tls) {
    caFile_ = dir_.File("cert.pem");
    plat::Process ssl;
    if (!ssl.Start({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                    caFile_, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                    "subjectAltName=IP:127.0.0.1"},
                   {.hidden = true, .workDir = ""}) ||
        !ssl.Wait(30000) || ssl.ExitCode() != 0)
      return false;
  }
  // A port picked now may be taken before lighttpd binds it: try a few.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    std::ofstream conf(dir_.File("lighttpd.conf"), std::ios::trunc);
    conf << "server.document-root = \"" << docRoot << "\"\n"
         << "server.bind = \"127.0.0.1\"\n"
         << "server.port = " << port_ << "\n"
         << "server.errorlog = \"" << dir_.File("error.log") << "\"\n"
         << "server.max-keep-alive-requests = 0\n"
         << "mimetype.assign = (\"\" => \"application/octet-stream\")\n";
    if (tls) {
      conf << "server.modules += (\"mod_openssl\")\n"
           << "ssl.engine = \"enable\"\n"
           << "ssl.pemfile = \"" << caFile_ << "\"\n"
           << "ssl.privkey = \"" << key << "\"\n";
    }
    conf.close();
    if (!proc_.Start({exe, "-D", "-f", dir_.File("lighttpd.conf")}, {.hidden = true, .workDir = ""})) return false;
    for (int i = 0; i < 100; ++i) {
      if (Answers(port_)) return true;
      if (!proc_.IsRunning()) break;
      plat::Sleep(20);
    }
    proc_.Terminate();
    proc_.Wait(2000);
  }
  return false;
}

void WebServer::Stop() {
  if (proc_.Started() && proc_.IsRunning()) {
    proc_.Terminate();
    proc_.Wait(5000);
  }
}

std::string WebServer::Url(std::string_view path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string WebServer::Log() const { return dir_.Read("error.log"); }

}  // namespace testsupport
