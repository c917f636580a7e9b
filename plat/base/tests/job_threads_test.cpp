#include "plat/base/job_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "plat/base/sync.h"
#include "plat/base/tests/eventually.h"
#include "plat/base/ticks.h"

namespace {

using plat::test_support::Eventually;

}  // namespace

TEST(JobThreads, JobsRunSideBySideAndStopAllEndsEveryOne) {
  plat::JobThreads jobs;
  std::atomic<int> running{0}, left{0};
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(jobs.Start("side", [&](std::atomic<int32_t>& run) {
      ++running;
      while (run.load()) std::this_thread::yield();
      ++left;
    }));
  ASSERT_TRUE(Eventually([&] { return running.load() == 4; }));
  EXPECT_EQ(jobs.Running(), 4u);
  jobs.StopAll();
  EXPECT_EQ(left.load(), 4);
  EXPECT_EQ(jobs.Running(), 0u);
}

TEST(JobThreads, EndedJobsAreCollectedByTheNextStart) {
  plat::JobThreads jobs;
  std::atomic<int> done{0};
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(jobs.Start("brief", [&] { ++done; }));
    // Never more than the last few linger: ended ones are joined and dropped.
    ASSERT_TRUE(Eventually([&] { return done.load() == i + 1; }));
  }
  ASSERT_TRUE(Eventually([&] { return jobs.Running() == 0; }));
  // A throwing job ends like any other and leaves the process alone.
  ASSERT_TRUE(jobs.Start("thrower", [] { throw std::runtime_error("broke"); }));
  EXPECT_TRUE(Eventually([&] { return jobs.Running() == 0; }));
}

TEST(JobThreads, AJobMayStartAnotherAndTheDestructorWaitsForBoth) {
  std::atomic<bool> inner{false}, outer{false};
  {
    plat::JobThreads jobs;
    plat::Event go;
    ASSERT_TRUE(jobs.Start("outer", [&] {
      EXPECT_TRUE(jobs.Start("inner", [&] {
        go.Wait(5000);
        plat::Sleep(50);
        inner = true;
      }));
      outer = true;
    }));
    ASSERT_TRUE(Eventually([&] { return outer.load(); }));
    // The outer job has ended; starting a third collects it while the
    // inner one still waits.
    ASSERT_TRUE(jobs.Start("third", [] {}));
    go.Set();
  }
  EXPECT_TRUE(inner.load());
}

TEST(RunParts, EveryPartRunsOnceAndAllHaveRunOnReturn) {
  for (const size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{200}}) {
    for (const int threads : {1, 4}) {
      std::vector<std::atomic<int>> runs(n);
      plat::RunParts("parts", threads, n, [&](size_t i) {
        if (i % 7 == 0) plat::Sleep(1);  // some parts outlast others
        ++runs[i];
      });
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(runs[i].load(), 1) << "part " << i << " of " << n << ", " << threads;
    }
  }
}
