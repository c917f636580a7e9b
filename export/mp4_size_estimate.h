#pragma once
// The MP4 commands' guess at the movie's bit rate against the rate that
// keeps the file under 1.8 GiB (the largest movie the export writes).
#include <cstdint>

namespace zqexport {

struct Mp4SizeEstimate {
  int64_t allowedKbps = 0;    // keeps a movie of the duration under the limit
  int64_t estimatedKbps = 0;  // from the picture size, capped at 5 x the source's own rate
  int64_t sourceKbps = 0;     // the media file's average rate
  bool tooBig = false;
};

// Every result rounded to the nearest integer, halves to even.  A duration
// of 0 or less (no recording to read) gives no estimate and is not too big:
// the export dialog reports the missing recording itself.
Mp4SizeEstimate EstimateMp4Size(int64_t durationMs, int32_t width, int32_t height, int64_t mediaBytes);

}  // namespace zqexport
