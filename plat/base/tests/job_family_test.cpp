#include "plat/base/job_family.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "plat/base/job_position.h"
#include "plat/base/sync.h"
#include "plat/base/tests/eventually.h"

namespace {

using IfRunning = plat::JobFamily::IfRunning;
using Body = plat::JobPosition::Body;

constexpr int32_t kIdle = -7;
constexpr int32_t kFailed = -2;

using plat::test_support::Eventually;

// A body that reports `report`, waits for the gate, then ends as told.
Body GatedBody(plat::JobPosition& pos, plat::Event& gate, int32_t report, int32_t end, bool throws) {
  return [&pos, &gate, report, end, throws]() -> int32_t {
    pos.Report(report);
    gate.Wait(10000);
    if (throws) throw std::runtime_error("job broke");
    return end;
  };
}

TEST(JobPosition, ReadsTheIdleValueThenZeroThenReportsThenTheEnd) {
  struct Case {
    const char* what;
    bool declines, throws;
    int32_t end, seenAfter;
  } cases[] = {
      {"complete", false, false, -1, -1},
      {"an end code of the job's own", false, false, -3, -3},
      {"the body throws", false, true, -1, kFailed},
      {"nothing to start", true, false, -1, kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::JobFamily family{"position"};
    plat::JobPosition pos{family, "position", kIdle, kFailed};
    plat::Event gate, made;
    EXPECT_EQ(pos.Read(), kIdle);
    const bool started = pos.Start(
        [&]() -> Body {
          // The maker runs before the start returns, in the family's turn.
          made.Set();
          if (c.declines) return {};
          return GatedBody(pos, gate, 1234, c.end, c.throws);
        },
        IfRunning::Stop);
    EXPECT_TRUE(made.IsSet());
    EXPECT_EQ(started, !c.declines);
    if (started) {
      ASSERT_TRUE(Eventually([&] { return pos.Read() == 1234; }));
      EXPECT_TRUE(family.Running());
      gate.Set();
      ASSERT_TRUE(Eventually([&] { return !family.Running(); }));
    }
    EXPECT_EQ(pos.Read(), c.seenAfter);
    EXPECT_FALSE(family.Running());
  }
}

TEST(JobPosition, ASecondStartWhileOneRunsIsRefusedOrStopsTheFirst) {
  struct Case {
    IfRunning ifRunning;
    bool secondStarts;
  } cases[] = {{IfRunning::Refuse, false}, {IfRunning::Stop, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondStarts ? "stop first" : "refuse");
    plat::JobFamily family{"second start"};
    plat::JobPosition pos{family, "second start", kIdle, kFailed};
    std::atomic<bool> firstLeft{false}, secondMade{false};
    std::atomic<int32_t> positionWhenFirstLeft{0};
    ASSERT_TRUE(pos.Start([&]() -> int32_t {
      pos.Report(5);
      while (!family.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      firstLeft = true;
      return -1;
    }));
    ASSERT_TRUE(Eventually([&] { return pos.Read() == 5; }));
    plat::Event gate;
    const bool second = pos.Start(
        [&]() -> Body {
          secondMade = true;
          // The first job has ended and published its end before this one.
          positionWhenFirstLeft = pos.Read();
          return GatedBody(pos, gate, 9, -1, false);
        },
        c.ifRunning);
    EXPECT_EQ(second, c.secondStarts);
    EXPECT_EQ(secondMade.load(), c.secondStarts);
    if (c.secondStarts) {
      EXPECT_TRUE(firstLeft.load());
      EXPECT_EQ(positionWhenFirstLeft.load(), -1);
      ASSERT_TRUE(Eventually([&] { return pos.Read() == 9; }));
      gate.Set();
    } else {
      // The running job and its words are untouched.
      EXPECT_FALSE(firstLeft.load());
      EXPECT_EQ(pos.Read(), 5);
      EXPECT_TRUE(family.Running());
    }
    family.Stop();
    EXPECT_EQ(pos.Read(), -1);
  }
}

TEST(JobFamily, StopWaitsForTheJobPublishesAndSaysWhatItFound) {
  using Stopped = plat::JobFamily::Stopped;
  plat::JobFamily family{"stop"};
  plat::JobPosition pos{family, "stop", kIdle, kFailed};
  EXPECT_EQ(family.Stop(), Stopped::Idle);  // nothing started yet
  std::atomic<bool> left{false};
  ASSERT_TRUE(pos.Start([&]() -> int32_t {
    while (!family.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    left = true;
    return -1;
  }));
  EXPECT_EQ(family.Stop([&] { pos.Report(0); }), Stopped::Running);
  EXPECT_TRUE(left.load());
  EXPECT_FALSE(family.Running());
  EXPECT_EQ(pos.Read(), 0);  // what the stop publishes comes after the job's end
  EXPECT_EQ(family.Stop(), Stopped::Idle);

  // A job that ended by itself counts until the next stop, also when a
  // later start found nothing to run.
  ASSERT_TRUE(pos.Start([] { return int32_t{-1}; }));
  ASSERT_TRUE(Eventually([&] { return !family.Running(); }));
  EXPECT_FALSE(pos.Start([]() -> Body { return {}; }, IfRunning::Refuse));
  EXPECT_EQ(pos.Read(), kFailed);
  EXPECT_EQ(family.Stop(), Stopped::Ended);
  EXPECT_EQ(family.Stop(), Stopped::Idle);
}

TEST(JobFamily, TwoPositionsShareOneRun) {
  plat::JobFamily family{"shared"};
  plat::JobPosition a{family, "a", kIdle, kFailed}, b{family, "b", kIdle, kFailed};
  ASSERT_TRUE(a.Start([&]() -> int32_t {
    a.Report(3);
    while (!family.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return -1;
  }));
  ASSERT_TRUE(Eventually([&] { return a.Read() == 3; }));
  ASSERT_TRUE(b.Start([] { return int32_t{-1}; }));
  EXPECT_EQ(a.Read(), -1);  // stopped by b's start, and its end is its own
  ASSERT_TRUE(Eventually([&] { return !family.Running(); }));
  EXPECT_EQ(b.Read(), -1);
}

// Pollers read while jobs come and go; one who sees a job's end may start
// the next at once, even when starts refuse a running job.
TEST(JobPosition, PollersSeeOnlyWordsTheJobsWroteAndMayStartOnTheirEnd) {
  plat::JobFamily family{"pollers"};
  plat::JobPosition pos{family, "pollers", kIdle, kFailed};
  std::atomic<bool> done{false};
  std::atomic<int> odd{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      while (!done.load()) {
        const int32_t v = pos.Read();
        if (v != kIdle && v != 0 && v != 1 && v != 2 && v != -1) ++odd;
        (void)family.Running();
      }
    });
  int refused = 0;
  for (int round = 0; round < 1000; ++round) {
    const bool started = pos.Start(
        [&]() -> Body {
          return [&pos] {
            pos.Report(1);
            pos.Report(2);
            return int32_t{-1};
          };
        },
        IfRunning::Refuse);
    if (!started) ++refused;
    // Spun, not slept: the next start follows the end as closely as it can.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pos.Read() >= 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_LT(pos.Read(), 0);
  }
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(odd.load(), 0);
}

TEST(JobPosition, DestroyingThePositionStopsTheJobThatWritesIt) {
  plat::JobFamily family{"destroy"};
  std::atomic<bool> left{false};
  {
    plat::JobPosition pos{family, "destroy", kIdle, kFailed};
    ASSERT_TRUE(pos.Start([&]() -> int32_t {
      while (!family.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      left = true;
      return -1;
    }));
  }
  EXPECT_TRUE(left.load());
  EXPECT_FALSE(family.Running());
}

}  // namespace
