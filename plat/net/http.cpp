#include "plat/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>

namespace plat::net {
namespace {

// How often a running transfer looks at its abort callback.
constexpr int kPollMs = 50;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IEquals(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

struct Transfer {
  const Request* req = nullptr;
  Response* resp = nullptr;
  CURL* easy = nullptr;
  bool sinkStopped = false;
  bool tooLarge = false;
  uint64_t bodyBytes = 0;
  // Bytes moved either way, and when they last changed (for the stall limit).
  curl_off_t moved = -1;
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();

  static size_t OnBody(char* p, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t len = size * n;
    t->bodyBytes += len;
    if (t->req->maxReplyBytes > 0 && t->bodyBytes > t->req->maxReplyBytes) {
      t->tooLarge = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (t->req->onData) {
      long status = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
      const bool more = t->req->onData(status, reinterpret_cast<const uint8_t*>(p), len);
      // A sink that held the transfer back (a full buffer) is no stall.
      t->lastMove = std::chrono::steady_clock::now();
      if (!more) {
        t->sinkStopped = true;
        return CURL_WRITEFUNC_ERROR;
      }
      return len;
    }
    t->resp->body.append(p, len);
    return len;
  }

  static size_t OnHeader(char* p, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t len = size * n;
    std::string line(p, len);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line (after a redirect or a 100 Continue) starts over.
      t->resp->headers.clear();
    } else if (!line.empty()) {
      t->resp->headers.push_back(line);
    }
    return len;
  }

  static size_t OnRead(char* p, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t got = t->req->bodySource(p, size * n);
    if (got == kBodyAbort || got > size * n) {
      t->sinkStopped = true;
      return CURL_READFUNC_ABORT;
    }
    return got;
  }

  static int OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                        curl_off_t ulNow) {
    auto* t = static_cast<Transfer*>(self);
    if (dlNow + ulNow != t->moved) {
      t->moved = dlNow + ulNow;
      t->lastMove = std::chrono::steady_clock::now();
    }
    if (t->req->onProgress) t->req->onProgress(ulNow, ulTotal, dlNow, dlTotal);
    return (t->req->abort && t->req->abort()) ? 1 : 0;
  }
};

Result MapCode(CURLcode c) {
  switch (c) {
    case CURLE_OK:
      return Result::Ok;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return Result::BadRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return Result::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
      return Result::Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
      return Result::Aborted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return Result::TlsFailed;
    default:
      return Result::Failed;
  }
}

}  // namespace

const char* ResultName(Result r) {
  switch (r) {
    case Result::Ok: return "ok";
    case Result::BadRequest: return "bad request";
    case Result::ConnectFailed: return "connect failed";
    case Result::TlsFailed: return "TLS failed";
    case Result::Timeout: return "time-out";
    case Result::Aborted: return "aborted";
    case Result::TooLarge: return "reply too large";
    case Result::Failed: return "failed";
  }
  return "?";
}

std::string Response::Header(const std::string& name) const {
  for (const auto& h : headers) {
    const size_t colon = h.find(':');
    if (colon == std::string::npos || !IEquals(h.substr(0, colon), name)) continue;
    size_t v = colon + 1;
    while (v < h.size() && (h[v] == ' ' || h[v] == '\t')) ++v;
    return h.substr(v);
  }
  return "";
}

struct HttpClient::Impl {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  GlobalInit();
  impl_->easy = curl_easy_init();
  impl_->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
  if (impl_->easy) curl_easy_cleanup(impl_->easy);
}

Response HttpClient::Perform(const Request& req) {
  Response resp;
  if (!impl_->easy || !impl_->multi) {
    resp.error = "libcurl could not be initialised";
    return resp;
  }
  UrlParts parts;
  if (!SplitUrl(req.url, parts) || (parts.scheme != "http" && parts.scheme != "https") ||
      (req.method != "GET" && req.method != "HEAD" && req.method != "POST")) {
    resp.result = Result::BadRequest;
    resp.error = "not an http(s) request";
    return resp;
  }
  CURL* e = impl_->easy;
  curl_easy_reset(e);
  Transfer t{&req, &resp, e};
  char errbuf[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(e, CURLOPT_USERAGENT, req.userAgent.c_str());
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!req.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, req.caFile.c_str());
  if (req.http10) curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectTimeoutMs));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.totalTimeoutMs));
  if (req.minBytesPerSecond > 0) {
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(req.minBytesPerSecond));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<uint32_t>(1, req.lowSpeedWindowMs / 1000)));
  }
  // A size the server announces up front is refused before any body moves.
  if (req.maxReplyBytes > 0)
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.maxReplyBytes));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

  std::string range;
  if (req.rangeFirst >= 0) {
    range = std::to_string(req.rangeFirst) + "-";
    if (req.rangeLast >= 0) range += std::to_string(req.rangeLast);
    curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
  }

  curl_slist* headers = nullptr;
  for (const auto& h : req.headers) headers = curl_slist_append(headers, h.c_str());
  if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);

  curl_mime* mime = nullptr;
  if (req.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (req.method == "POST") {
    if (req.bodySource) {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.bodySize));
      curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::OnRead);
      curl_easy_setopt(e, CURLOPT_READDATA, &t);
    } else if (!req.form.empty()) {
      mime = curl_mime_init(e);
      for (const auto& p : req.form) {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, p.name.c_str());
        curl_mime_data(part, p.data.data(), p.data.size());
        if (!p.fileName.empty()) curl_mime_filename(part, p.fileName.c_str());
        if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
      }
      curl_easy_setopt(e, CURLOPT_MIMEPOST, mime);
    } else {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body.data());
    }
  }

  // The multi interface lets the wait end every kPollMs to look at abort,
  // also while a connect or a silent server holds the transfer.
  CURLcode code = CURLE_OK;
  bool aborted = false;
  bool stalled = false;
  curl_multi_add_handle(impl_->multi, e);
  for (;;) {
    int running = 0;
    if (curl_multi_perform(impl_->multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    bool done = false;
    while (CURLMsg* m = curl_multi_info_read(impl_->multi, &left)) {
      if (m->msg == CURLMSG_DONE && m->easy_handle == e) {
        code = m->data.result;
        done = true;
      }
    }
    if (done || running == 0) break;
    if (req.abort && req.abort()) {
      aborted = true;
      break;
    }
    // libcurl's own low-speed check averages over seconds; this one is exact.
    if (req.stallTimeoutMs > 0 &&
        std::chrono::steady_clock::now() - t.lastMove > std::chrono::milliseconds(req.stallTimeoutMs)) {
      stalled = true;
      break;
    }
    curl_multi_poll(impl_->multi, nullptr, 0, kPollMs, nullptr);
  }
  curl_multi_remove_handle(impl_->multi, e);

  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &resp.status);
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    resp.result = Result::TooLarge;
  } else if (aborted || t.sinkStopped) {
    resp.result = Result::Aborted;
  } else if (stalled) {
    resp.result = Result::Timeout;
    code = CURLE_OPERATION_TIMEDOUT;
  } else {
    resp.result = MapCode(code);
  }
  if (resp.result != Result::Ok) resp.error = errbuf[0] ? errbuf : curl_easy_strerror(code);

  if (mime) curl_mime_free(mime);
  if (headers) curl_slist_free_all(headers);
  // Options pointing at this call's strings must not outlive it.
  curl_easy_reset(e);
  return resp;
}

Response Perform(const Request& request) {
  HttpClient c;
  return c.Perform(request);
}

std::string EscapePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool SplitUrl(const std::string& url, UrlParts& out) {
  const size_t sep = url.find("://");
  if (sep == std::string::npos || sep == 0) return false;
  out = UrlParts{};
  for (size_t i = 0; i < sep; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    out.scheme += static_cast<char>(std::tolower(c));
  }
  const size_t hostStart = sep + 3;
  size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = url.size();
  std::string hostPort = url.substr(hostStart, hostEnd - hostStart);
  if (const size_t at = hostPort.rfind('@'); at != std::string::npos) hostPort.erase(0, at + 1);
  size_t colon = std::string::npos;
  if (!hostPort.empty() && hostPort[0] == '[') {
    const size_t close = hostPort.find(']');
    if (close == std::string::npos) return false;
    out.host = hostPort.substr(0, close + 1);
    if (close + 1 < hostPort.size()) {
      if (hostPort[close + 1] != ':') return false;
      colon = close + 1;
    }
  } else {
    colon = hostPort.find(':');
    out.host = hostPort.substr(0, colon);
  }
  if (out.host.empty()) return false;
  if (colon != std::string::npos) {
    const std::string p = hostPort.substr(colon + 1);
    if (p.empty() || p.size() > 5 ||
        !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    out.port = std::stoi(p);
    if (out.port < 1 || out.port > 65535) return false;
    out.explicitPort = true;
  } else {
    out.port = out.scheme == "https" ? 443 : out.scheme == "http" ? 80 : 0;
  }
  out.path = hostEnd < url.size() ? url.substr(hostEnd) : "/";
  if (out.path[0] != '/') out.path.insert(0, "/");
  return true;
}

}  // namespace plat::net
