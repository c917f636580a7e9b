// JSON from outside: any bytes parse without a crash, and what the writer
// makes of a parsed value reads back to the same text.  Invalid UTF-8 is
// written as U+FFFD, so two keys that differ only in such bytes become one on
// the next read: for those inputs only the second round must be stable.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "appbase/json.h"
#include "plat/base/text.h"

namespace {
std::string RoundTrip(std::string_view text) { return JSON::ToJsonString(JSON::ParseJson(text)); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string once = RoundTrip(text);
  const std::string twice = RoundTrip(once);
  if (plat::IsValidUtf8(text) && once != twice) std::abort();
  if (RoundTrip(twice) != twice) std::abort();
  return 0;
}
