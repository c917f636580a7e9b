// The screen thread on a synthetic screen: the start handshake, the loop and
// the JPEG component's missing paths.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "core/format/component_message.h"
#include "core/format/jpeg_component.h"
#include "core/screen/screen_thread.h"
#include "core/screen/tests/screen_test_util.h"
#include "plat/base/ticks.h"
#include "plat/screen/synthetic_screen.h"

namespace screen {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_messages;
std::vector<int> g_codes;
void OnMessage(const char* text) {
  std::lock_guard lock(g_mutex);
  g_messages.push_back(text);
}
void OnError(int code) {
  std::lock_guard lock(g_mutex);
  g_codes.push_back(code);
}

struct Recording {
  plat::screen::SyntheticScreen screen;
  std::unique_ptr<RecorderContext> ctx = screentest::MakeContext();
  RecorderGlobals globals;
  uint32_t t0 = plat::GetTickCount();
  std::unique_ptr<ScreenThread> thread;
  std::atomic<int> before{0}, after{0}, stopped{0};

  explicit Recording(const char* jpegLibrary, int fps = 10, int32_t w = 320, int32_t h = 200)
      : screen(w, h, 32) {
    {
      std::lock_guard lock(g_mutex);
      g_messages.clear();
      g_codes.clear();
    }
    zqcore::SetComponentMessageHandler(&OnMessage);
    ctx->frameRate = fps;
    ScreenThreadEnv env;
    env.ctx = ctx.get();
    env.globals = &globals;
    env.source = &screen;
    env.elapsedMs = [this] { return plat::GetTickCount() - t0; };
    env.setError = &OnError;
    env.beforeFirstFrame = [this] { ++before; };
    env.afterStarted = [this] { ++after; };
    env.atStop = [this] { ++stopped; };
    env.jpegLibrary = jpegLibrary;
    thread = std::make_unique<ScreenThread>(std::move(env));
  }
  ~Recording() { zqcore::SetComponentMessageHandler(nullptr); }

  void StartAndRun() {
    thread->Start();
    ASSERT_TRUE(ctx->hScreenEvent->Wait(5000));
    ctx->hSplashEvent->Set();
    ASSERT_TRUE(ctx->hGrabEvent->Wait(5000));
  }
  void Stop() {
    ctx->started = 0;
    thread->Join();
  }
};

TEST(ScreenThread, RecordsKeyFrameThenChangesUntilStopped) {
  Recording run(kZqtjLibraryName);
  run.ctx->startTimeMs = 640;
  run.StartAndRun();
  EXPECT_EQ(run.ctx->started.load(), 1);
  EXPECT_EQ(run.before.load(), 1);
  EXPECT_EQ(run.after.load(), 1);
  EXPECT_EQ(run.ctx->screenThreadAlive.load(), 1);
  EXPECT_EQ(run.ctx->width, 320);
  EXPECT_EQ(run.ctx->bitsPerPixel, 32);
  // Drawn well after the key frame, so that its time is its own: a change
  // caught by the pass that follows the key frame at once shares its time.
  plat::Sleep(100);
  run.screen.FillRect(50, 60, 10, 10, 0xFF0000);
  plat::Sleep(400);
  run.Stop();
  EXPECT_EQ(run.stopped.load(), 1);
  EXPECT_EQ(run.ctx->screenThreadAlive.load(), 0);
  auto items = screentest::Drain(*run.ctx->kScreen);
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(+items[0].head.itemFlags, 0x60);
  EXPECT_EQ(+items[0].head.timeMs, 640u);
  const ScreenBlock& b = items[1].head.block;
  EXPECT_EQ(+b.left, 50);
  EXPECT_EQ(+b.right, 59);
  EXPECT_EQ(+b.top, 200 - 70);
  EXPECT_EQ(+b.bottom, 200 - 61);
  EXPECT_GT(+items[1].head.timeMs, 640u);
  // Only that one change: nothing more was written.
  EXPECT_EQ(items.size(), 2u);
  std::lock_guard lock(g_mutex);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_TRUE(g_codes.empty());
}

TEST(ScreenThread, DrawingModeTakesOnlyTheSquareAroundTheCursor) {
  Recording run(kZqtjLibraryName, 10, 800, 600);
  run.screen.SetCursor(400, 300);
  run.StartAndRun();
  run.ctx->drawingMode = 1;
  plat::Sleep(100);
  run.screen.FillRect(390, 290, 4, 4, 0xFFFFFF);  // inside the square
  run.screen.FillRect(10, 10, 4, 4, 0xFFFFFF);    // far outside it
  plat::Sleep(200);
  run.Stop();
  auto items = screentest::Drain(*run.ctx->kScreen);
  ASSERT_EQ(items.size(), 2u);
  const ScreenBlock& b = items[1].head.block;
  EXPECT_EQ(+b.left, 390);
  EXPECT_EQ(+b.right, 393);
  EXPECT_EQ(+b.top, 600 - 294);
  EXPECT_EQ(+b.bottom, 600 - 291);
}

TEST(ScreenThread, PausedAndChangedMonitorGrabNothing) {
  Recording run(kZqtjLibraryName);
  run.StartAndRun();
  run.ctx->paused = 1;
  plat::Sleep(200);
  const int captures = run.screen.captures();
  run.screen.FillRect(0, 0, 10, 10, 0xFFFFFF);
  plat::Sleep(400);
  EXPECT_EQ(run.screen.captures(), captures);
  // The monitor changes size: error 12, and still nothing is written.
  run.screen.SetMonitors({{0, 0, 300, 200}});
  run.ctx->paused = 0;
  plat::Sleep(300);
  run.Stop();
  EXPECT_EQ(screentest::Drain(*run.ctx->kScreen).size(), 1u);  // the first key frame only
  std::lock_guard lock(g_mutex);
  ASSERT_FALSE(g_codes.empty());
  EXPECT_EQ(g_codes.back(), ENCODER_SCREEN_CHANGED);
}

TEST(ScreenThread, CloseBeforeStartEndsWithoutFrames) {
  Recording run(kZqtjLibraryName);
  run.thread->Start();
  ASSERT_TRUE(run.ctx->hScreenEvent->Wait(5000));
  run.ctx->closeRequested = 1;
  run.ctx->hSplashEvent->Set();
  ASSERT_TRUE(run.ctx->hGrabEvent->Wait(5000));
  run.thread->Join();
  EXPECT_EQ(run.before.load(), 0);
  EXPECT_EQ(run.ctx->kScreen->StoredBytes(), 0u);
  EXPECT_EQ(run.ctx->screenThreadAlive.load(), 0);
}

TEST(ScreenThread, DestroyingItEndsTheThreadWhateverTheContextSays) {
  // Nobody cleared `started` or set the splash: the owner going must still
  // end the thread (the old destructor waited on the context's flags).
  for (const bool recording : {false, true}) {
    Recording run(kZqtjLibraryName);
    if (recording) {
      run.StartAndRun();
      ASSERT_EQ(run.ctx->started.load(), 1);
    } else {
      run.thread->Start();
      ASSERT_TRUE(run.ctx->hScreenEvent->Wait(5000));
    }
    run.thread.reset();
    EXPECT_EQ(run.ctx->screenThreadAlive.load(), 0) << recording;
    EXPECT_EQ(run.stopped.load(), recording ? 1 : 0);
    EXPECT_EQ(run.before.load(), recording ? 1 : 0);
  }
}

TEST(ScreenThread, AreaTooLargeIsScreenError) {
  plat::screen::SyntheticScreen big(2000, 1200, 32);  // 2.4 M pixels
  Recording run(kZqtjLibraryName);
  ScreenThreadEnv env;
  RecorderGlobals g;
  env.ctx = run.ctx.get();
  env.globals = &g;
  env.source = &big;
  env.elapsedMs = [] { return plat::GetTickCount(); };
  env.setError = &OnError;
  ScreenThread t(std::move(env));
  t.Start();
  ASSERT_TRUE(run.ctx->hScreenEvent->Wait(5000));
  run.ctx->hSplashEvent->Set();
  ASSERT_TRUE(run.ctx->hGrabEvent->Wait(5000));
  t.Join();
  std::lock_guard lock(g_mutex);
  EXPECT_EQ(g_codes, std::vector<int>{ENCODER_SCREEN_CHANGED});
  EXPECT_EQ(run.ctx->kScreen->StoredBytes(), 0u);
}

// Paints noise over the whole screen, which zlib cannot shrink to a seventh.
void PaintNoiseAll(plat::screen::SyntheticScreen& s, uint32_t seed) {
  std::vector<uint8_t> noise(static_cast<size_t>(s.Width()) * s.Height() * 4);
  screentest::Noise(noise.data(), noise.size(), seed);
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      uint32_t v;
      std::memcpy(&v, &noise[(static_cast<size_t>(y) * s.Width() + x) * 4], 4);
      s.SetPixel(x, y, v & 0xFFFFFF);
    }
}

struct MissingCase {
  const char* library;
  const char* message;
};

TEST(ScreenThread, WithoutTheJpegComponentEveryBlockIsZlib) {
  const MissingCase cases[] = {
      {"libzqtj_absent.so", zqcore::kZqtjMissingText},
      {"libzqtj_noentry.so", zqcore::kZqtjEntryErrorText},
  };
  for (const MissingCase& c : cases) {
    Recording run(c.library, 10, 400, 300);  // 480000 raw bytes: over the seventh rule
    PaintNoiseAll(run.screen, 1);
    run.StartAndRun();
    PaintNoiseAll(run.screen, 2);
    plat::Sleep(400);
    run.Stop();
    auto items = screentest::Drain(*run.ctx->kScreen);
    ASSERT_GE(items.size(), 2u) << c.library;
    for (const auto& it : items) {
      EXPECT_EQ(+it.head.block.compressionKind, ZQ_COMPRESS_ZLIB) << c.library;
      EXPECT_FALSE(it.pixels.empty());
    }
    std::lock_guard lock(g_mutex);
    EXPECT_EQ(g_messages, std::vector<std::string>{c.message}) << c.library;
    EXPECT_EQ(g_codes, std::vector<int>{ENCODER_FILE_ERROR}) << c.library;
  }
  // And with the component, the same noise is coded as JPEG.
  Recording run(kZqtjLibraryName, 10, 400, 300);
  PaintNoiseAll(run.screen, 1);
  run.StartAndRun();
  run.Stop();
  auto items = screentest::Drain(*run.ctx->kScreen);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(+items[0].head.block.compressionKind, ZQ_COMPRESS_JPEG);
}

TEST(ScreenThread, AboveTenFramesASecondTheCompressThreadCodes) {
  Recording run(kZqtjLibraryName, 30);
  run.StartAndRun();
  for (int i = 0; i < 5; ++i) {
    run.screen.FillRect(i * 20, 10, 5, 5, 0x00FF00);
    plat::Sleep(120);
  }
  run.Stop();
  auto items = screentest::Drain(*run.ctx->kScreen);
  ASSERT_GE(items.size(), 6u);
  uint32_t last = 0;
  for (const auto& it : items) {
    EXPECT_GE(+it.head.timeMs, last);  // times never decrease
    last = it.head.timeMs;
    EXPECT_FALSE(it.pixels.empty());
  }
  // Passes without a change move it on too, while the slot is free.
  EXPECT_GE(run.ctx->newestFrameTimeMs.load(), static_cast<int32_t>(last));
}

}  // namespace
}  // namespace screen
