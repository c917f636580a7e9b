#pragma once
// Copies a media file with every AUDIO record decoded and encoded anew at
// another bit rate; the index follows the moved FRAME records.
#include <atomic>
#include <cstdint>
#include <string>

namespace advedit {

// State word values besides the running time.
inline constexpr int32_t kReEncodeDone = -1;
inline constexpr int32_t kReEncodeFailed = -2;

// On the calling thread; state follows the running audio time.  The source
// is only read; the destination is written to a temporary file beside it
// and renamed when complete.  True when done.
bool RunAudioReEncode(const std::string& source, const std::string& destination, int16_t kbps,
                      std::atomic<int32_t>& state);

}  // namespace advedit
