// Server replies and parameter texts are outside input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "norv_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string tag;
  if (uploadctl::FindUrlTag(in, tag) && (tag.empty() || tag.size() > uploadctl::kMaxUrlTag)) __builtin_trap();
  (void)uploadctl::DecodeReply(in);
  std::vector<uploadctl::Pair> pairs;
  if (uploadctl::ParseExtraParams(in, 63, pairs) && pairs.size() > uploadctl::kMaxExtraPairs) __builtin_trap();
  if (uploadctl::ParsePostParams(in, 63, pairs) && pairs.size() > uploadctl::kMaxPostPairs) __builtin_trap();
  uploadctl::ServerUrl u;
  (void)uploadctl::SplitServerUrl(in, 254, u);
  return 0;
}
