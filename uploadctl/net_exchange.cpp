#include "net_exchange.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "plat/settings/settings_store.h"
#include "uploadctl/norv_iface.h"

namespace uploadctl {

ExchangeResult RunExchange(const Exchange& x) {
  ExchangeResult out;
  plat::net::Request req;
  req.url = x.url;
  req.method = x.method;
  req.userAgent = "norv";
  req.http10 = x.http10;
  req.followRedirects = false;
  req.stallTimeoutMs = x.stallTimeoutMs;
  req.totalTimeoutMs = static_cast<uint32_t>(
      std::min<int64_t>(int64_t{x.totalTimeoutMs} + std::max<int64_t>(x.bodyLength, 0) / 4, UINT32_MAX));
  req.maxReplyBytes = kMaxReplyBytes;
  req.minBytesPerSecond = x.minBytesPerSecond;
  req.lowSpeedWindowMs = 15000;
  req.caFile = plat::SettingsStore::Read(kUploadSection, kCaFileKey);
  req.headers = x.headers;
  req.headers.push_back("Accept:");  // no accepted types
  if (x.method == "POST") {
    req.bodySize = x.bodyLength;
    req.bodySource = [&](char* buf, size_t max) -> size_t {
      if (!x.body) return 0;
      const size_t n = x.body(buf, max);
      if (n != plat::net::kBodyAbort) out.written += static_cast<int64_t>(n);
      return n;
    };
  }
  req.abort = x.abort;
  req.onData = [&](long, const uint8_t* data, size_t n) {
    out.body.append(reinterpret_cast<const char*>(data), n);
    return true;
  };
  plat::net::HttpClient client;
  const plat::net::Response r = client.Perform(req);
  out.status = r.status;
  out.error = r.error;
  const std::string cl = r.Header("Content-Length");
  if (!cl.empty() && cl.find_first_not_of("0123456789") == std::string::npos && cl.size() < 18)
    out.contentLength = std::strtoll(cl.c_str(), nullptr, 10);
  using K = ExchangeResult::Kind;
  switch (r.result) {
    case plat::net::Result::Ok:
      out.kind = K::Replied;
      break;
    case plat::net::Result::BadRequest:
      // Once body bytes went out the request was open: what came back was
      // no HTTP reply, a failure to end the request.
      out.kind = out.written > 0 ? K::SendFailed : K::OpenFailed;
      break;
    case plat::net::Result::Aborted:
      out.kind = K::Aborted;
      break;
    case plat::net::Result::TooLarge:
      out.kind = K::SendFailed;
      break;
    default:
      out.kind = out.written > 0 ? K::SendFailed : K::NotStarted;
      break;
  }
  // A status that cannot be read is no success.
  if (out.kind == K::Replied && out.status < 100) out.kind = K::SendFailed;
  return out;
}

}  // namespace uploadctl
