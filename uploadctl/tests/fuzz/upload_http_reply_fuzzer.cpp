// A server's reply from outside, to the upload controls' exchange: whatever
// comes back, the exchange ends, keeps no more than its limit, and what the
// controls read from it (the announced length, the URL tag, the decoded
// reply) stays within its rules.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixed_reply_server.h"
#include "net_exchange.h"
#include "norv_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testsupport::FixedReplyServer& server = testsupport::FixedReplyServer::Instance();
  server.SetReply("HTTP/1.0 " + std::string(reinterpret_cast<const char*>(data), size));
  static const std::string kBody = "account=teacher&password=pw";
  uploadctl::Exchange x;
  x.url = server.Url("/norv/getfolder/");
  x.totalTimeoutMs = 10000;
  x.bodyLength = static_cast<int64_t>(kBody.size());
  size_t pos = 0;
  x.body = [&](char* buf, size_t max) {
    const size_t n = std::min(max, kBody.size() - pos);
    std::memcpy(buf, kBody.data() + pos, n);
    pos += n;
    return n;
  };
  const uploadctl::ExchangeResult r = uploadctl::RunExchange(x);
  if (r.body.size() > uploadctl::kMaxReplyBytes || r.contentLength < -1) std::abort();
  std::string tag;
  if (uploadctl::FindUrlTag(r.body, tag) && (tag.empty() || tag.size() > uploadctl::kMaxUrlTag)) std::abort();
  (void)uploadctl::DecodeReply(r.body);
  return 0;
}
