#include "export/job_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(JobClock, TimeTakenAndTheTimeLeftOnceItCanBeTold) {
  struct Case {
    double elapsed, percent;
    const char* text;
  } cases[] = {
      {0.4, 50, "0:00 elapsed"},  // too soon to tell
      {30, 0.5, "0:30 elapsed"},  // too little done to tell
      {12, 25, "0:12 elapsed, about 0:36 left"},
      {90, 60, "1:30 elapsed, about 1:00 left"},
      {3599.6, 50, "1:00:00 elapsed, about 1:00:00 left"},
      {20, 100, "0:20 elapsed, about 0:00 left"},
      {20, 140, "0:20 elapsed"},  // a position past the end
  };
  for (const Case& c : cases)
    EXPECT_EQ(zqexport::ElapsedRemainingText(c.elapsed, c.percent), c.text) << c.elapsed << " s, " << c.percent;
}

TEST(JobClock, ALineWithRoomCarriesTheTimesInBrackets) {
  const zqexport::JobClock clock;
  EXPECT_EQ(clock.With("Converting ... 10.00%", 10), "Converting ... 10.00% (0:00 elapsed)");
}

}  // namespace
