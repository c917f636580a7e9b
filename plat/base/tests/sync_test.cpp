#include "plat/base/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plat/base/ticks.h"

TEST(Event, TimedWaitTimesOutWithinBounds) {
  plat::Event e(true);
  uint64_t t0 = plat::GetTickCount64();
  EXPECT_FALSE(e.Wait(120));
  uint64_t took = plat::GetTickCount64() - t0;
  EXPECT_GE(took, 115u);
  EXPECT_LT(took, 2000u);
  EXPECT_FALSE(e.Wait(0));
}

TEST(Event, ManualResetReleasesAllWaitersAndStaysSet) {
  plat::Event e(true);
  std::atomic<int> released{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i) ts.emplace_back([&] { if (e.Wait(5000)) ++released; });
  plat::Sleep(30);
  e.Set();
  for (auto& t : ts) t.join();
  EXPECT_EQ(released, 4);
  EXPECT_TRUE(e.IsSet());
  EXPECT_TRUE(e.Wait(0));
  e.Reset();
  EXPECT_FALSE(e.Wait(0));
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
  plat::Event e(false);
  std::atomic<int> released{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 3; ++i) ts.emplace_back([&] { if (e.Wait(400)) ++released; });
  plat::Sleep(30);
  e.Set();
  for (auto& t : ts) t.join();
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(e.IsSet());
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(0));
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  plat::CriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());  // same thread may enter again
  bool otherGot = true;
  std::thread([&] { otherGot = cs.TryEnter(); if (otherGot) cs.Leave(); }).join();
  EXPECT_FALSE(otherGot);
  cs.Leave();
  cs.Leave();
  std::thread([&] { otherGot = cs.TryEnter(); if (otherGot) cs.Leave(); }).join();
  EXPECT_TRUE(otherGot);

  long counter = 0;
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([&] { for (int k = 0; k < 20000; ++k) { plat::CsLock l(cs); ++counter; } });
  for (auto& t : ts) t.join();
  EXPECT_EQ(counter, 80000);
}
