#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "plat/base/dynlib.h"
#include "plat/base/ticks.h"
#include "plat/msg/msg.h"

namespace {

using namespace plat;

// Runs the calling thread's loop until WM_QUIT or the time is up.
void RunLoop(uint32_t maxMs) {
  const uint64_t end = GetTickCount64() + maxMs;
  Msg m;
  while (GetTickCount64() < end) {
    if (!GetMessage(&m, 20)) {
      if (m.message == WM_QUIT) return;
      continue;
    }
    DispatchMessage(m);
  }
}

TEST(Queue, WorkerPostsArriveOnOwnerThreadInOrder) {
  const auto owner = std::this_thread::get_id();
  std::vector<uintptr_t> seen;
  bool wrongThread = false;
  WindowId w = CreateWindow("LevelSink", "", [&](WindowId h, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
    if (msg == WM_USER + 1) {
      if (std::this_thread::get_id() != owner) wrongThread = true;
      seen.push_back(wp);
      if (wp == 999) PostQuitMessage(0);
      return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
  });
  ASSERT_NE(w, 0u);
  std::thread worker([w] {
    for (uintptr_t i = 0; i < 1000; ++i) ASSERT_TRUE(PostMessage(w, WM_USER + 1, i, 0));
  });
  RunLoop(5000);
  worker.join();
  ASSERT_EQ(seen.size(), 1000u);
  for (uintptr_t i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
  EXPECT_FALSE(wrongThread);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(PostMessage(w, WM_USER + 1, 0, 0));
}

TEST(Queue, SendFromWorkerReturnsHandlerResultAndMayBeSentBack) {
  // The owner thread runs the window; the main thread sends to it while it
  // sends back to a window of the main thread.
  std::atomic<WindowId> remote{0};
  std::atomic<bool> stop{false};
  WindowId mine = CreateWindow("Main", "", [](WindowId, uint32_t msg, uintptr_t wp, intptr_t) -> intptr_t {
    return msg == WM_USER + 7 ? static_cast<intptr_t>(wp * 10) : 0;
  });
  std::thread owner([&] {
    remote = CreateWindow("Owner", "", [&](WindowId, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
      if (msg != WM_USER + 2) return 0;
      intptr_t back = SendMessage(mine, WM_USER + 7, wp, 0);
      return back + lp;
    });
    Msg m;
    while (!stop) {
      if (GetMessage(&m, 10)) DispatchMessage(m);
    }
    DestroyWindow(remote);
  });
  while (remote == 0) std::this_thread::yield();
  EXPECT_EQ(SendMessage(remote, WM_USER + 2, 4, 2), 42);
  intptr_t r = -1;
  EXPECT_FALSE(SendMessageTimeout(0x7FFFFFF0u, WM_USER, 0, 0, 100, &r));
  stop = true;
  owner.join();
  // The owner ended: its window is gone and a send fails instead of hanging.
  EXPECT_FALSE(SendMessageTimeout(remote, WM_USER + 2, 1, 1, 0xFFFFFFFFu, &r));
  DestroyWindow(mine);
}

TEST(Queue, SubclassChainsToPreviousProcedure) {
  std::vector<int> calls;
  WindowId w = CreateWindow("Sub", "t", [&](WindowId, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
    calls.push_back(1);
    return msg == WM_USER ? 5 : 0;
  });
  WndProc prev;
  prev = SetWindowProc(w, [&](WindowId h, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
    calls.push_back(2);
    if (msg == WM_USER + 1) return 9;
    return CallWindowProc(prev, h, msg, wp, lp);
  });
  calls.clear();
  EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 9);
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 5);
  EXPECT_EQ(calls, (std::vector<int>{2, 2, 1}));
  DestroyWindow(w);
}

TEST(Queue, TimerFiresAtItsIntervalAndStopsWhenKilled) {
  std::vector<uint64_t> ticks;
  WindowId w = CreateWindow("Tmr", "", [&](WindowId h, uint32_t msg, uintptr_t wp, intptr_t) -> intptr_t {
    if (msg == WM_TIMER && wp == 3) {
      ticks.push_back(GetTickCount64());
      if (ticks.size() == 5) KillTimer(h, 3);
    }
    return 0;
  });
  const uint64_t start = GetTickCount64();
  ASSERT_NE(SetTimer(w, 3, 50), 0u);
  RunLoop(600);
  ASSERT_EQ(ticks.size(), 5u);
  // Five ticks of 50 ms: not early, and not wildly late on a busy machine.
  EXPECT_GE(ticks[0] - start, 45u);
  EXPECT_GE(ticks[4] - start, 245u);
  EXPECT_LT(ticks[4] - start, 550u);
  DestroyWindow(w);
}

TEST(Queue, FindWindowByTitleOrClass) {
  WindowId a = CreateWindow("ClassA", "First", nullptr);
  WindowId b = CreateWindow("ClassB", "Second", nullptr);
  EXPECT_EQ(FindWindow("", "Second"), b);
  EXPECT_EQ(FindWindow("ClassA", ""), a);
  EXPECT_EQ(FindWindow("ClassA", "Second"), 0u);
  EXPECT_EQ(FindWindow("", ""), 0u);
  SetWindowText(a, "Renamed");
  EXPECT_EQ(FindWindow("", "Renamed"), a);
  EXPECT_EQ(GetWindowText(a), "Renamed");
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_EQ(FindWindow("ClassA", ""), 0u);
}

TEST(Queue, PumpStopsAtWhatWasWaitingAndKeepsQuit) {
  int n = 0;
  WindowId w = CreateWindow("Pump", "", [&](WindowId h, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
    if (msg == WM_USER) {
      ++n;
      PostMessage(h, WM_USER, 0, 0);  // re-posts itself for ever
    }
    return 0;
  });
  PostMessage(w, WM_USER, 0, 0);
  PostMessage(w, WM_USER, 0, 0);
  EXPECT_EQ(PumpMessages(), 2);
  EXPECT_EQ(n, 2);
  PostQuitMessage(3);
  while (PumpMessages() > 0) {
  }
  Msg m;
  // The quit was queued before the re-posts: the loop ends at it.
  while (GetMessage(&m, 100)) DispatchMessage(m);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  DestroyWindow(w);
}

TEST(Queue, ALibraryPostsIntoTheProgramsQueues) {
  // A library loaded at run time shares the program's window registry.
  DynLib lib;
  ASSERT_EQ(lib.Load("libbrv_msg_fixture.so"), BindStatus::Ok) << lib.LastError();
  bool (*BrvFixturePost)(uint32_t, uint32_t, uintptr_t) = nullptr;
  ASSERT_EQ(lib.Bind("BrvFixturePost", BrvFixturePost), BindStatus::Ok);
  uintptr_t got = 0;
  WindowId w = CreateWindow("FromLib", "", [&](WindowId, uint32_t msg, uintptr_t wp, intptr_t) -> intptr_t {
    if (msg == WM_USER + 40) got = wp;
    return 0;
  });
  PumpMessages();  // what earlier tests of this thread left behind
  ASSERT_TRUE(BrvFixturePost(w, WM_USER + 40, 1143));
  EXPECT_EQ(PumpMessages(), 1);
  EXPECT_EQ(got, 1143u);
  DestroyWindow(w);
  EXPECT_FALSE(BrvFixturePost(w, WM_USER + 40, 1));
}

}  // namespace
