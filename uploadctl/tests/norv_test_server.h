#pragma once
// An HTTP(S) server on 127.0.0.1 for the upload controls' tests: keeps every
// request's exact bytes, answers through a handler, and can hold a request
// body half-read until the test releases it (to cancel in mid-block).
// Plain or TLS (OpenSSL, with certificates the test makes).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace norvtest {

struct RawRequest {
  std::string head;  // request line and headers, without the blank line
  std::string body;
  std::string method, target, version;
  std::string Header(std::string_view name) const;
};

class TestServer {
 public:
  using Handler = std::function<std::string(const RawRequest&)>;  // whole reply bytes
  ~TestServer() { Stop(); }

  // With certFile and keyFile the server speaks TLS.
  bool Start(Handler handler, const std::string& certFile = "", const std::string& keyFile = "");
  void Stop();
  int port() const { return port_; }
  std::string Url(std::string_view path, bool tls = false) const;
  std::vector<RawRequest> Requests() const;

  // Requests whose head this accepts stop being read after 4096 body bytes
  // until Release(); HeldCount() tells how many got there.
  void HoldBodies(std::function<bool(const RawRequest&)> pred);
  void Release();
  int HeldCount() const { return held_.load(); }
  // Connections that ended before their body was whole.
  int CutCount() const { return cut_.load(); }

  static std::string Reply(int status, std::string_view body);

 private:
  void Serve(int fd);

  Handler handler_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::thread> workers_;
  std::vector<RawRequest> seen_;
  std::function<bool(const RawRequest&)> hold_;
  bool released_ = false;
  std::atomic<int> held_{0}, cut_{0};
};

// A test certificate authority and a server certificate for 127.0.0.1
// signed by it, made with the openssl program.
struct TestCertificates {
  std::string caFile, certFile, keyFile;
  bool Make(const std::string& dir, const std::string& prefix);
};

// Splits a multipart body by the boundary into (name, value) parts: the
// text between the quotes after name= and the bytes after the blank line.
struct FormField {
  std::string name, value;
  bool isFile = false;
};
bool ParseForm(std::string_view body, std::string_view boundary, std::vector<FormField>& out);
std::string FieldValue(const std::vector<FormField>& f, std::string_view name);

}  // namespace norvtest
