#include "plat/base/ticks.h"

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

TEST_CHILD(print_tick) {
  std::printf("%llu\n", static_cast<unsigned long long>(plat::GetTickCount64()));
  return 0;
}

TEST(Ticks, SameValueInAnotherProcess) {
  uint64_t before = plat::GetTickCount64();
  std::string out;
  ASSERT_EQ(testsupport::RunChild("print_tick", {}, &out), 0);
  uint64_t after = plat::GetTickCount64();
  uint64_t child = std::stoull(out);
  EXPECT_GE(child, before);
  EXPECT_LE(child, after);
}

TEST(Ticks, SleepAndMonotonic) {
  uint64_t a = plat::GetTickCount64();
  plat::Sleep(50);
  uint64_t b = plat::GetTickCount64();
  EXPECT_GE(b - a, 49u);
  EXPECT_LT(b - a, 2000u);
  EXPECT_EQ(plat::GetTickCount(), static_cast<uint32_t>(plat::GetTickCount64()) + 0u * a);
}

TEST(Ticks, ThirtyOneBitDifferenceWraps) {
  struct Case { uint32_t now, then, diff; } cases[] = {
      {1000, 400, 600},
      {5, 0x7FFFFFF0u, 21},           // wrapped past 2^31
      {0x80000005u, 0x7FFFFFFFu, 6},  // high bit is ignored
      {400, 1000, 0x7FFFFDA8u},       // "then" in the future: a huge age, never alive
  };
  for (const auto& c : cases) EXPECT_EQ(plat::TickDiff31(c.now, c.then), c.diff) << c.now << " " << c.then;
  EXPECT_LT(plat::GetTickCount31(), 0x80000000u);
}
