#include "player/player_types.h"

#include <cstdio>

#include "player/player_trace.h"

namespace zqplayer {

BRV_DEFINE_TRACE(PlayerTrace, "zqplayer6")

const char* ErrorText(int32_t code, char* buf, int size) {
  static const char* const kTexts[] = {
      "Error: File access error.",
      "Error: Cannot load file\nfrom network.",
      "Error: HTTP server does not\nsupport byte-range access.",
      "Error: Network access\nerror or too slow.",
      "Error: No Audio Device.",
      "Error: Not enough memory.",
  };
  if (code >= 100) {
    std::snprintf(buf, static_cast<size_t>(size), "Error: HTTP Status Code %d", code);
    return buf;
  }
  if (code < 0) code = kErrFileAccess;
  return kTexts[code > kErrNoMemory ? kErrNoMemory : code];
}

}  // namespace zqplayer
