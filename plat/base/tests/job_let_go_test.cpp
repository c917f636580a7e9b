// The bounded stop: a job that ends within the wait is collected as a stop
// collects it; one that outlasts it is let go, keeps what it holds, and
// nothing it reports or ends with lands any more.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "plat/base/job_family.h"
#include "plat/base/job_position.h"
#include "plat/base/sync.h"
#include "plat/base/tests/eventually.h"

namespace {

using IfRunning = plat::JobFamily::IfRunning;
using Launched = plat::JobFamily::Launched;
using Stopped = plat::JobFamily::Stopped;
using Job = plat::JobPosition::Job;
using JobBody = plat::JobPosition::JobBody;

constexpr int32_t kIdle = -7;
constexpr int32_t kFailed = -2;

using plat::test_support::Eventually;

int64_t MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

TEST(JobFamily, StopWithinCollectsAJobThatEndsInTimeAndSaysWhatItFound) {
  struct Case {
    const char* what;
    bool askToStop;
    int32_t seen;
  } cases[] = {
      {"asked to stop, it stops", true, -1},
      {"not asked, it ends by itself during the wait", false, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::JobFamily family{"within"};
    plat::JobPosition pos{family, "within", kIdle, kFailed};
    plat::Event gate;
    std::atomic<bool> sawStop{false};
    EXPECT_EQ(family.StopWithin(10, c.askToStop), Stopped::Idle);
    ASSERT_EQ(pos.Launch(
                  [&]() -> JobBody {
                    return [&](const Job& job) -> int32_t {
                      job.Report(5);
                      while (!job.StopRequested() && !gate.Wait(1)) {
                      }
                      sawStop = job.StopRequested();
                      // Its result shows: it was not let go.
                      if (!job.Commit([] {})) return -9;
                      return sawStop ? -1 : -3;
                    };
                  },
                  IfRunning::RefuseHeld),
              Launched::Started);
    ASSERT_TRUE(Eventually([&] { return pos.Read() == 5; }));
    EXPECT_TRUE(family.Held());
    // Ends by itself well into the wait when not asked to stop.
    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      gate.Set();
    });
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(family.StopWithin(5000, c.askToStop), Stopped::Running);
    EXPECT_LT(MsSince(t0), 5000);
    opener.join();
    EXPECT_EQ(sawStop.load(), c.askToStop);
    EXPECT_FALSE(family.Running());
    EXPECT_FALSE(family.Held());
    EXPECT_EQ(pos.Read(), c.seen);
  }
}

TEST(JobFamily, AnEndedJobIsHeldUntilAStopAndRefusesARefuseHeldStart) {
  plat::JobFamily family{"held"};
  plat::JobPosition pos{family, "held", kIdle, kFailed};
  const auto quick = [&]() -> JobBody { return [](const Job&) { return int32_t{-1}; }; };
  EXPECT_FALSE(family.Held());
  ASSERT_EQ(pos.Launch(quick, IfRunning::RefuseHeld), Launched::Started);
  ASSERT_TRUE(Eventually([&] { return !family.Running(); }));
  EXPECT_TRUE(family.Held());  // ended by itself, not yet stopped
  EXPECT_EQ(pos.Launch(quick, IfRunning::RefuseHeld), Launched::Busy);
  EXPECT_EQ(pos.Read(), -1);  // the refusal touched nothing
  EXPECT_EQ(family.StopWithin(0, false), Stopped::Ended);
  EXPECT_FALSE(family.Held());
  EXPECT_EQ(pos.Launch(quick, IfRunning::RefuseHeld), Launched::Started);
  EXPECT_NE(family.Stop(), Stopped::Idle);
}

// A job that does not look at its stop flag until a gate opens outlasts a
// short wait in either kind of stop.
TEST(JobFamily, AJobThatOutlastsTheWaitIsLetGoAndWhatItWritesLaterIsDropped) {
  for (const bool askToStop : {false, true}) {
    SCOPED_TRACE(askToStop ? "asked to stop" : "waited for");
    plat::JobFamily family{"let go"};
    plat::JobPosition pos{family, "let go", kIdle, kFailed};
    plat::Event gate;
    std::atomic<bool> sawStop{false}, left{false}, committed{false}, commitSaid{true};
    ASSERT_EQ(pos.Launch(
                  [&]() -> JobBody {
                    return [&](const Job& job) -> int32_t {
                      job.Report(5);
                      gate.Wait(10000);
                      sawStop = job.StopRequested();
                      job.Report(6);  // late: dropped
                      commitSaid = job.Commit([&] { committed = true; });  // left undone
                      left = true;
                      return -1;  // late: dropped
                    };
                  },
                  IfRunning::RefuseHeld),
              Launched::Started);
    ASSERT_TRUE(Eventually([&] { return pos.Read() == 5; }));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(family.StopWithin(100, askToStop, [&] { pos.Report(kIdle); }), Stopped::LetGo);
    EXPECT_GE(MsSince(t0), 100);
    EXPECT_FALSE(left.load());
    EXPECT_FALSE(family.Running());
    EXPECT_FALSE(family.Held());
    EXPECT_EQ(pos.Read(), kIdle);  // what the stop published

    // The family is free at once: the next job starts while the first still
    // runs, and the first's report and end do not land in the second's word.
    ASSERT_EQ(pos.Launch(
                  [&]() -> JobBody {
                    return [&](const Job& job) -> int32_t {
                      job.Report(9);
                      while (!job.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      return -4;
                    };
                  },
                  IfRunning::RefuseHeld),
              Launched::Started);
    ASSERT_TRUE(Eventually([&] { return pos.Read() == 9; }));
    gate.Set();
    ASSERT_TRUE(Eventually([&] { return left.load(); }));
    EXPECT_TRUE(sawStop.load());  // its own flag, though a later job runs
    EXPECT_FALSE(committed.load());
    EXPECT_FALSE(commitSaid.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pos.Read(), 9);
    EXPECT_TRUE(family.Running());
    EXPECT_EQ(family.StopWithin(5000, true), Stopped::Running);
    EXPECT_EQ(pos.Read(), -4);
  }
}

// The caller (position and all) is gone while the job let go still runs:
// the job's own data and its word stay alive until it has left, and the
// family waits for it as it goes.
TEST(JobFamily, AJobLetGoKeepsItsDataAfterItsCallerHasGone) {
  std::weak_ptr<std::vector<int>> data;
  std::atomic<bool> left{false};
  plat::Event gate;
  {
    plat::JobFamily family{"outlives"};
    {
      plat::JobPosition pos{family, "outlives", kIdle, kFailed};
      auto owned = std::make_shared<std::vector<int>>(1000, 1);
      data = owned;
      ASSERT_EQ(pos.Launch(
                    [&, owned]() -> JobBody {
                      return [&, owned](const Job& job) -> int32_t {
                        gate.Wait(10000);
                        // Touches its data and its position's word after both
                        // callers let go of them.
                        for (int& v : *owned) v += 1;
                        job.Report((*owned)[0]);
                        left = true;
                        return -1;
                      };
                    },
                    IfRunning::RefuseHeld),
                Launched::Started);
      owned.reset();
      EXPECT_EQ(family.StopWithin(20, true), Stopped::LetGo);
    }  // the position goes; its stop finds nothing to stop
    EXPECT_FALSE(data.expired());
    gate.Set();
    ASSERT_TRUE(Eventually([&] { return left.load(); }));
  }  // the family joins the job let go
  EXPECT_TRUE(data.expired());
}

// The destructor waits for a job let go that has not left yet.
TEST(JobFamily, TheDestructorWaitsForAJobLetGo) {
  std::atomic<bool> left{false};
  {
    plat::JobFamily family{"destructor"};
    plat::JobPosition pos{family, "destructor", kIdle, kFailed};
    ASSERT_EQ(pos.Launch(
                  [&]() -> JobBody {
                    return [&](const Job& job) -> int32_t {
                      while (!job.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                      left = true;
                      return -1;
                    };
                  },
                  IfRunning::Stop),
              Launched::Started);
    EXPECT_EQ(family.StopWithin(0, true), Stopped::LetGo);
  }
  EXPECT_TRUE(left.load());
}

}  // namespace
