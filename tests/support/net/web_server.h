#pragma once
// Debian's lighttpd on 127.0.0.1 with a configuration of the test's own:
// serves a folder with byte ranges, optionally over TLS with a self-signed
// certificate made for the run.
#include <string>
#include <string_view>

#include "plat/proc/process.h"
#include "temp_dir.h"

namespace testsupport {

class WebServer {
 public:
  WebServer() = default;
  ~WebServer() { Stop(); }
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Serves docRoot; with tls a certificate for 127.0.0.1 is made first
  // (caFile() names it).  False when lighttpd is missing or does not answer.
  bool Start(const std::string& docRoot, bool tls = false);
  void Stop();
  int port() const { return port_; }
  std::string Url(std::string_view path) const;
  const std::string& caFile() const { return caFile_; }
  // lighttpd's error log, for failure messages.
  std::string Log() const;

 private:
  TempDir dir_;
  plat::Process proc_;
  int port_ = 0;
  bool tls_ = false;
  std::string caFile_;
};

}  // namespace testsupport
