#include "core/writer/title_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/engine/recorder_context.h"

namespace {

std::u16string TitleOf(uint32_t i) {
  std::u16string s = u"title ";
  for (char c : std::to_string(i)) s += static_cast<char16_t>(c);
  return s;
}

TEST(TitlePool, WalkTakesOnlyTheFramesTime) {
  TitlePool pool;
  ASSERT_TRUE(pool.Add(100, u"a"));
  ASSERT_TRUE(pool.Add(200, u"b"));
  ASSERT_TRUE(pool.Add(200, u"c"));
  ASSERT_TRUE(pool.Add(300, u"d"));
  EXPECT_TRUE(pool.TakeTitlesAt(150).empty());  // 100 passed over, 200 stops
  EXPECT_EQ(pool.Count(), 4u);
  EXPECT_EQ(pool.TakeTitlesAt(200), (std::vector<std::u16string>{u"b", u"c"}));
  EXPECT_EQ(pool.Count(), 1u);  // the passed-over 100 went with them
  pool.Retime(300, 320);
  EXPECT_TRUE(pool.TakeTitlesAt(300).empty());
  EXPECT_EQ(pool.TakeTitlesAt(320), (std::vector<std::u16string>{u"d"}));
}

TEST(TitlePool, HoldsAHundredTitlesOfAtMost255Characters) {
  TitlePool pool;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool.Add(i, u"x"));
  EXPECT_FALSE(pool.Add(100, u"x"));
  pool.TakeTitlesAt(0);
  ASSERT_TRUE(pool.Add(100, std::u16string(300, u'y')));
  for (int i = 1; i < 100; ++i) pool.TakeTitlesAt(i);
  const auto last = pool.TakeTitlesAt(100);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0], std::u16string(255, u'y'));
}

TEST(TitlePool, TwoThreadsMoveAMillionTitles) {
  constexpr uint32_t kTitles = 1000000;
  TitlePool pool;
  std::thread writer([&] {
    for (uint32_t i = 0; i < kTitles; ++i)
      while (!pool.Add(static_cast<int32_t>(i), TitleOf(i))) std::this_thread::yield();
  });
  uint32_t bad = 0;
  for (uint32_t i = 0; i < kTitles; ++i) {
    while (pool.Count() == 0) std::this_thread::yield();
    const auto got = pool.TakeTitlesAt(static_cast<int32_t>(i));
    bad += got.size() != 1 || got[0] != TitleOf(i);
  }
  writer.join();
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(pool.Count(), 0u);
}

TEST(RecorderContext, ResetBringsBackTheDefaultsAndErrorsStayProcessWide) {
  RecorderContext& ctx = TheRecorder();
  ctx.writer.mediaPath = "/x/media.zq";
  ctx.screen.frameRate = 25;
  ctx.run.started = 1;
  ctx.writer.header.durationMs = 5;
  ctx.writer.codecBlock.audioKbps = 96;
  ctx.writer.titlePool = std::make_unique<TitlePool>();
  SetErrorCode(ENCODER_DISK_FULL);
  SetErrorCode(ENCODER_FILE_NEAR_2GB);  // the last one wins
  ResetRecorderContext();
  EXPECT_EQ(&TheRecorder(), &ctx);
  EXPECT_TRUE(ctx.writer.mediaPath.empty());
  EXPECT_EQ(ctx.screen.frameRate, 10);
  EXPECT_EQ(ctx.run.started.load(), 0);
  EXPECT_EQ(ctx.writer.header.durationMs, 0u);
  EXPECT_EQ(ctx.writer.outputOffset, zq::kHeaderSize);
  EXPECT_EQ(ctx.writer.titlePool, nullptr);
  EXPECT_EQ(std::string(ctx.writer.codecBlock.audioCodec, 4), "Opus");
  EXPECT_EQ(ctx.writer.codecBlock.audioKbps, 32);
  EXPECT_EQ(std::string(ctx.writer.codecBlock.cameraCodec, 4), "XViD");
  EXPECT_EQ(ctx.writer.codecBlock.cameraKbps, 96);
  EXPECT_EQ(ctx.writer.codecBlock.cameraFps, 15);
  EXPECT_EQ(RecorderErrorCode(), ENCODER_FILE_NEAR_2GB);
  SetErrorCode(0);
}

}  // namespace
