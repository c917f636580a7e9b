#pragma once
// One request of the controls over plat/net: the URL's own scheme and port
// (https peers verified), no redirects, a reply size limit, a total deadline
// that grows with the body (4 KB/s at least), the body streamed from a
// source with its length announced up front.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plat/net/http.h"

namespace uploadctl {

inline constexpr size_t kMaxReplyBytes = 8u << 20;

struct Exchange {
  std::string url;
  std::string method = "POST";
  std::vector<std::string> headers;
  bool http10 = true;
  uint32_t stallTimeoutMs = 300000;
  // The whole exchange; an upload's grows with its body (see RunExchange).
  uint32_t totalTimeoutMs = 60000;
  // Slower than this over 15 s is a server that drips; 0 for an upload,
  // whose server may take its time over what it got.
  uint32_t minBytesPerSecond = 16;
  int64_t bodyLength = 0;
  std::function<size_t(char* buf, size_t max)> body;  // kBodyAbort stops
  std::function<bool()> abort;
};

struct ExchangeResult {
  enum class Kind { OpenFailed, NotStarted, SendFailed, Aborted, Replied };
  Kind kind = Kind::SendFailed;
  long status = 0;
  std::string body;
  int64_t contentLength = -1;  // as announced, -1 when not
  int64_t written = 0;         // body bytes handed over
  std::string error;
};

ExchangeResult RunExchange(const Exchange& x);

}  // namespace uploadctl
