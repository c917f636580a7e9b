#pragma once
// HTTP(S) requests over libcurl: GET with byte ranges, POST with a body or a
// multipart form, streaming reads, time-outs and an abort callback that is
// polled every few tens of milliseconds, so that a caller's stop never waits
// on a slow server.  TLS peers are always verified.
//
// Every request is bounded: a total deadline, a reply size limit and a
// lowest rate have safe defaults; a caller that needs more (a file download,
// a live stream) says so in its Request.
//
// Threads: a Request is performed on the calling thread; its callbacks run
// on that thread.  Separate HttpClient objects may be used on separate
// threads at the same time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::net {

inline constexpr size_t kBodyAbort = static_cast<size_t>(-1);

enum class Result {
  Ok,             // a reply arrived (any status; see Response::status)
  BadRequest,     // the request itself is unusable (empty URL, bad scheme)
  ConnectFailed,  // no connection (refused, unknown host)
  TlsFailed,      // the peer's certificate or the TLS handshake failed
  Timeout,        // a time-out below ran out
  Aborted,        // the abort callback or the data sink asked to stop
  TooLarge,       // the reply body passed Request::maxReplyBytes
  Failed,         // anything else (cut connection, protocol error)
};
const char* ResultName(Result r);

struct FormPart {
  std::string name;
  std::string data;         // the part's bytes
  std::string fileName;     // set: sent as a file with this name
  std::string contentType;  // empty: libcurl's default
};

struct Request {
  std::string url;                   // http:// or https:// only
  std::string method = "GET";        // GET, HEAD or POST
  std::vector<std::string> headers;  // "Name: value"
  std::string userAgent = "Brivanta";
  // Range header "bytes=first-last" (inclusive) when first >= 0; last < 0
  // asks for everything from first on.
  int64_t rangeFirst = -1;
  int64_t rangeLast = -1;
  std::string body;                  // POST body (ignored with a form)
  // Streams the POST body instead of `body`: asked for the next bytes (at
  // most max), returns how many it wrote or kBodyAbort to stop the request
  // with Result::Aborted.  The length is announced up front as bodySize.
  std::function<size_t(char* buf, size_t max)> bodySource;
  int64_t bodySize = 0;
  bool followRedirects = true;
  std::vector<FormPart> form;        // multipart/form-data when not empty
  bool http10 = false;

  uint32_t connectTimeoutMs = 10000;
  // The whole transfer, connect included.  0 (no limit) only for a stream
  // that ends by abort or its sink.
  uint32_t totalTimeoutMs = 60000;
  // Gives up when no byte moved for this long; 0 no limit.
  uint32_t stallTimeoutMs = 30000;
  // Gives up when fewer than minBytesPerSecond moved over lowSpeedWindowMs
  // (a server that drips a byte every few seconds); 0 no limit.
  uint32_t minBytesPerSecond = 0;
  uint32_t lowSpeedWindowMs = 15000;
  // Reply body bytes at most, counted with onData too; more ends the request
  // with Result::TooLarge.  0 no limit (a sink that bounds itself).
  uint64_t maxReplyBytes = 16u << 20;

  // Extra trusted certificates (PEM file) besides the system's; for servers
  // of one's own.  Verification itself cannot be switched off.
  std::string caFile;

  // Polled while the request runs; true stops it with Result::Aborted.
  std::function<bool()> abort;
  // Receives the reply body as it arrives instead of Response::body; false
  // stops the transfer with Result::Aborted.  Gets the status first.
  std::function<bool(long status, const uint8_t* data, size_t n)> onData;
  // Upload and download progress in bytes (totals 0 when unknown).
  std::function<void(int64_t sent, int64_t sendTotal, int64_t got, int64_t getTotal)> onProgress;
};

struct Response {
  Result result = Result::Failed;
  long status = 0;                   // HTTP status of the last reply
  std::string body;                  // without onData
  std::vector<std::string> headers;  // "Name: value" of the last reply
  std::string error;                 // libcurl's text, for traces
  bool ok() const { return result == Result::Ok; }
  // The value of a reply header (name compared without case), or "".
  std::string Header(const std::string& name) const;
};

// One connection cache (keep-alive) for a series of requests.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  Response Perform(const Request& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A request on a client of its own.
Response Perform(const Request& request);

// Percent-escapes everything but unreserved characters and '/'.
std::string EscapePath(const std::string& path);

struct UrlParts {
  std::string scheme;  // lower case, "http"
  std::string host;
  int port = 0;        // the explicit port, else the scheme's default
  bool explicitPort = false;
  std::string path;    // from the first '/' after the host, query included; "/" when none
};
// Splits scheme://host[:port]/path; false when it is not such a URL.
bool SplitUrl(const std::string& url, UrlParts& out);

}  // namespace plat::net
