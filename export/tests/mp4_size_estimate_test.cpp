// The MP4 command's guess at the movie against the largest file the
// export writes.
#include "export/mp4_size_estimate.h"

#include <gtest/gtest.h>

namespace {

TEST(Mp4SizeEstimate, WorkedExamplesAndTheCap) {
  struct Case {
    int64_t durationMs;
    int32_t w, h;
    int64_t bytes;
    int64_t allowed, estimated, source;
    bool tooBig;
  } cases[] = {
      // One hour at a low rate: the estimate is capped at five times the file's rate.
      {3600000, 1920, 1080, 180000000, 4295, 2000, 400, false},
      // Two and a half hours: the cap leaves the estimate above what the limit allows.
      {9000000, 1920, 1080, 1125000000, 1718, 3173, 1000, true},
      // 1280 x 720 gives 1410.048: rounded down; a rate of 2.5 rounds to the even 2.
      {1000, 1280, 720, 10000000, 15461882, 1410, 80000, false},
      {3200, 100, 100, 1000, 4831838, 10, 2, false},
      // Nothing recorded: no estimate, and the dialog is not kept from opening.
      {0, 1920, 1080, 5000, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    const zqexport::Mp4SizeEstimate e = zqexport::EstimateMp4Size(c.durationMs, c.w, c.h, c.bytes);
    EXPECT_EQ(e.allowedKbps, c.allowed) << c.durationMs;
    EXPECT_EQ(e.estimatedKbps, c.estimated) << c.durationMs;
    EXPECT_EQ(e.sourceKbps, c.source) << c.durationMs;
    EXPECT_EQ(e.tooBig, c.tooBig) << c.durationMs;
  }
}

}  // namespace
