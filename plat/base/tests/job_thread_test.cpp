#include "plat/base/job_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "plat/base/sync.h"

namespace {

std::string OwnName() {
  char buf[32] = {};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  return buf;
}

}  // namespace

TEST(JobThread, NamesItsThreadCutToWhatTheKernelKeeps) {
  struct Case {
    const char* given;
    const char* seen;
  } cases[] = {{"zqGrab", "zqGrab"}, {"a-name-far-longer-than-fifteen", "a-name-far-long"}, {"", ""}};
  for (const Case& c : cases) {
    std::string seen = "unset";
    {
      plat::JobThread t;
      ASSERT_TRUE(t.Start(c.given, [&] { seen = OwnName(); }));
    }
    EXPECT_EQ(seen, c.seen) << c.given;
  }
}

TEST(JobThread, AThrowRunsTheFailureDutyAndTheExitDutyStillRuns) {
  for (const bool throws : {false, true}) {
    std::atomic<int> failed{0}, exited{0}, order{0};
    plat::JobThread t;
    ASSERT_TRUE(t.Start(
        "thrower",
        [&] {
          if (throws) throw std::runtime_error("job broke");
        },
        [&] { failed = ++order; }, [&] { exited = ++order; }));
    t.Join();
    EXPECT_EQ(failed.load(), throws ? 1 : 0);
    EXPECT_EQ(exited.load(), throws ? 2 : 1);  // the exit duty comes last
  }
}

TEST(JobThread, AThrowingDutyDoesNotEndTheProcess) {
  plat::JobThread t;
  ASSERT_TRUE(t.Start("duties", [] { throw 1; }, [] { throw 2; }, [] { throw 3; }));
  t.Join();
  EXPECT_FALSE(t.Joinable());
}

TEST(JobThread, StopClearsTheFlagTheJobWaitsOnAndJoins) {
  plat::JobThread t;
  plat::Event started;
  std::atomic<bool> left{false};
  ASSERT_TRUE(t.Start("waiter", [&] {
    started.Set();
    while (t.run.load()) std::this_thread::yield();
    left = true;
  }));
  ASSERT_TRUE(started.Wait(5000));
  EXPECT_FALSE(t.StopRequested());
  t.Stop();
  EXPECT_TRUE(left.load());
  EXPECT_TRUE(t.StopRequested());
  EXPECT_FALSE(t.Joinable());
}

TEST(JobThread, DestructorStopsAJobStillRunning) {
  std::atomic<bool> left{false};
  {
    plat::JobThread t;
    ASSERT_TRUE(t.Start("endless", [&] {
      while (t.run.load()) std::this_thread::yield();
      left = true;
    }));
  }
  EXPECT_TRUE(left.load());
}

TEST(JobThread, ANewStartEndsThePreviousJobFirst) {
  plat::JobThread t;
  std::atomic<int> running{0}, most{0};
  auto job = [&] {
    const int now = ++running;
    if (now > most) most = now;
    while (t.run.load()) std::this_thread::yield();
    --running;
  };
  ASSERT_TRUE(t.Start("first", job));
  ASSERT_TRUE(t.Start("second", job));
  t.Stop();
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(running.load(), 0);
}

TEST(JobThread, AJobThatEndedByItselfIsCollectedByTheDestructor) {
  // A finished job left unjoined must not end the process when its owner
  // goes (a joinable std::thread would call std::terminate).
  std::atomic<bool> ran{false};
  {
    plat::JobThread t;
    ASSERT_TRUE(t.Start("brief", [&] { ran = true; }));
    while (!ran.load()) std::this_thread::yield();
    EXPECT_TRUE(t.Joinable());
  }
  EXPECT_TRUE(ran.load());
}
