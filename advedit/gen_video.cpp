#include "advedit/gen_video.h"

#include <algorithm>
#include <climits>

#include "advedit/adv_trace.h"

namespace advedit {

int32_t genVideo(CXvidEncoder& encoder, uint8_t* data, size_t capacity, const uint8_t* picture,
                 bool forceKey, RecordHead* head) {
  LogMessage("genVideo begin src=%p dst=%p", static_cast<const void*>(picture), static_cast<void*>(data));
  bool key = false;
  const int n = encoder.Encode(picture, data, static_cast<int32_t>(std::min<size_t>(capacity, INT32_MAX)), forceKey, &key);
  LogMessage("genVideo vlen=%d", n);
  if (n <= 0) return n;
  head->tag = key ? VIDEO : VIDEX;
  head->length = static_cast<uint32_t>(n) + zq::kRecordHeadSize;
  return static_cast<int32_t>(head->length);
}

}  // namespace advedit
