#include "appbase/polled_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <vector>

namespace {

using appbase::JobEnd;

// A job that answers a script of positions; the last answer repeats.
struct ScriptedJob {
  std::deque<int32_t> answers;
  bool cancelAfterFirst = false;
  int stops = 0, polls = 0;
  std::vector<int32_t> shown;

  appbase::PolledJob Job() {
    appbase::PolledJob job;
    job.position = [this] {
      ++polls;
      const int32_t p = answers.front();
      if (answers.size() > 1) answers.pop_front();
      return p;
    };
    job.stop = [this] { ++stops; };
    job.intervalMs = 1;
    job.progress = [this](int32_t p) { shown.push_back(p); };
    job.cancelled = [this] { return cancelAfterFirst && !shown.empty(); };
    return job;
  }
};

struct Case {
  const char* name;
  std::deque<int32_t> answers;
  bool cancel;
  uint64_t stallMs;
  JobEnd end;
  int32_t code;
  int stops;
  std::vector<int32_t> shown;
};

TEST(WaitForJob, EndsOnTheJobsOwnEndFailureStallOrCancel) {
  const Case cases[] = {
      {"done", {0, 400, 900, -1}, false, 0, JobEnd::Done, -1, 0, {0, 400, 900}},
      {"fails with its code", {100, -3}, false, 0, JobEnd::Failed, -3, 0, {100}},
      {"a value below the done one is a failure too", {-2}, false, 0, JobEnd::Failed, -2, 0, {}},
      {"hangs", {700}, false, 20, JobEnd::Failed, appbase::kJobStalled, 1, {}},
      {"cancelled", {100, 200, -1}, true, 0, JobEnd::Stopped, 100, 1, {100}},
  };
  for (const Case& c : cases) {
    ScriptedJob s;
    s.answers = c.answers;
    s.cancelAfterFirst = c.cancel;
    appbase::PolledJob job = s.Job();
    job.stallLimitMs = c.stallMs;
    const appbase::JobResult r = appbase::WaitForJob(job);
    EXPECT_EQ(r.end, c.end) << c.name;
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(s.stops, c.stops) << c.name;
    if (c.stallMs == 0) {
      EXPECT_EQ(s.shown, c.shown) << c.name;
    }
  }
}

TEST(WaitForJob, AMovingJobIsNoStallHoweverLongItRuns) {
  ScriptedJob s;
  for (int32_t t = 0; t < 60; ++t) s.answers.push_back(t);
  s.answers.push_back(-1);
  appbase::PolledJob job = s.Job();
  job.intervalMs = 2;
  job.stallLimitMs = 30;
  EXPECT_EQ(appbase::WaitForJob(job).end, JobEnd::Done);
  EXPECT_EQ(s.stops, 0);
}

TEST(WaitForJob, AJobThatDidNotStartIsNeverPolled) {
  ScriptedJob s;
  s.answers = {-1};
  appbase::PolledJob job = s.Job();
  job.start = [] { return false; };
  const appbase::JobResult r = appbase::WaitForJob(job);
  EXPECT_EQ(r.end, JobEnd::Failed);
  EXPECT_EQ(r.code, appbase::kJobNotStarted);
  EXPECT_EQ(s.polls, 0);
}

TEST(WaitForJob, PercentJobEndsAtItsHundred) {
  ScriptedJob s;
  s.answers = {10, 60, 100};
  appbase::PolledJob job = s.Job();
  job.doneAt = 100;
  EXPECT_EQ(appbase::WaitForJob(job).end, JobEnd::Done);
  EXPECT_EQ(s.shown, (std::vector<int32_t>{10, 60}));
}

TEST(WaitForJob, APercentJobShowsEachValueOnceAndCountsBeyondAHundredAsDone) {
  std::deque<int32_t> answers = {5, 5, 40, 40, 250};
  std::vector<int32_t> shown;
  appbase::PolledJob job = appbase::PercentJob(
      [&] {
        const int32_t v = answers.front();
        if (answers.size() > 1) answers.pop_front();
        return v;
      },
      60000, [&](int32_t p) { shown.push_back(p); });
  job.wait = [](uint32_t) {};
  EXPECT_EQ(appbase::WaitForJob(job).end, JobEnd::Done);
  EXPECT_EQ(shown, (std::vector<int32_t>{5, 40}));
}

TEST(WaitForJob, AfterTheStopItCanWaitForTheJobsEndValue) {
  ScriptedJob s;
  s.answers = {100, 200, 300, -256};
  s.cancelAfterFirst = true;
  appbase::PolledJob job = s.Job();
  job.pollAfterStop = true;
  const appbase::JobResult r = appbase::WaitForJob(job);
  EXPECT_EQ(r.end, JobEnd::Stopped);
  EXPECT_EQ(r.code, -256);
  EXPECT_EQ(s.stops, 1);
}

TEST(WaitForJob, AStopThatDoesNotEndTheJobIsWaitedForOnlyUpToTheStallLimit) {
  ScriptedJob s;
  s.answers = {100};
  s.cancelAfterFirst = true;
  appbase::PolledJob job = s.Job();
  job.pollAfterStop = true;
  job.stallLimitMs = 20;
  EXPECT_EQ(appbase::WaitForJob(job).end, JobEnd::Stopped);
}

}  // namespace

namespace {

TEST(WaitForJob, WithLooksTheWaitEndsWithTheJobNotAtTheNextPoll) {
  ScriptedJob s;
  s.answers = {0, 0, 0, -1};  // ends during the first wait
  appbase::PolledJob job = s.Job();
  job.intervalMs = 5000;
  job.lookMs = 1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(appbase::WaitForJob(job).end, JobEnd::Done);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

TEST(WaitForJob, AHungJobIsStoppedAndItsEndAwaitedWhenAsked) {
  ScriptedJob s;
  s.answers = {700};
  appbase::PolledJob job = s.Job();
  job.stallLimitMs = 20;
  job.pollAfterStop = true;
  job.stop = [&s] {
    ++s.stops;
    s.answers = {700, 700, -1};
  };
  const appbase::JobResult r = appbase::WaitForJob(job);
  EXPECT_EQ(r.end, JobEnd::Failed);
  EXPECT_EQ(r.code, appbase::kJobStalled);
  EXPECT_EQ(s.stops, 1);
  EXPECT_EQ(s.answers.front(), -1) << "the end after the stop was waited for";
}

}  // namespace

namespace {

TEST(WaitForJob, ACallersOwnWaitTakesThePlaceOfTheSleep) {
  ScriptedJob s;
  s.answers = {0, 10, -1};
  appbase::PolledJob job = s.Job();
  job.intervalMs = 60000;  // never slept: the wait below is the caller's
  std::vector<uint32_t> waits;
  job.wait = [&waits](uint32_t ms) { waits.push_back(ms); };
  EXPECT_EQ(appbase::WaitForJob(job).end, JobEnd::Done);
  EXPECT_EQ(waits, (std::vector<uint32_t>{60000, 60000}));
}

}  // namespace
