#include "core/writer/drift_correction.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/engine/recorder_context.h"
#include "core/writer/stream_buffer.h"

namespace {

TEST(DriftCorrection, SampleCountsOfOneGroup) {
  int16_t in[32];
  for (int i = 0; i < 32; ++i) in[i] = static_cast<int16_t>(i);
  int16_t out[40];
  struct Case {
    int direction;
    std::vector<int16_t> first;  // the first output samples
    uint32_t count;
  };
  const Case cases[] = {
      {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17}, 30},  // 15 and 31 dropped
      {-1, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16}, 34},
      {0, {0, 1, 2, 3}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    EXPECT_EQ(DriftCorrector::Correct(in, 32, c.direction, out), c.count);
    EXPECT_EQ(DriftCorrector::CorrectedSamples(32, c.direction), c.count);
    EXPECT_EQ(std::vector<int16_t>(out, out + c.first.size()), c.first);
  }
}

TEST(DriftCorrection, SixteenBlocksEndTheCorrection) {
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction);
    SetErrorCode(0);
    RecorderContext ctx;
    CSyncBuffer wave(4096, 32), ring(4096, 64);
    ASSERT_EQ(wave.InitInstance(), 1);
    ASSERT_EQ(ring.InitInstance(), 1);
    std::vector<uint8_t> block(4096, 1);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(wave.Write(block.data(), 4096), 1);
    ctx.sound.driftDirection = direction;
    DriftCorrector dc;
    int steps = 0;
    while (ctx.sound.driftDirection.load() != 0 && dc.Step(ctx.sound, wave, ring)) ++steps;
    EXPECT_EQ(steps, 16);
    const int64_t perBlock = direction > 0 ? -256 : 256;  // 128 samples per block
    EXPECT_EQ(ring.ReadableBytes(), static_cast<uint32_t>(16 * (4096 + perBlock)));
    EXPECT_EQ(ctx.sound.waveBytesWritten.load(), 16 * perBlock);
    EXPECT_EQ(direction > 0 ? ctx.sound.audioDropBytes.load() : ctx.sound.audioDupBytes.load(), 16 * 256);
    EXPECT_EQ(wave.ReadableBytes(), 4u * 4096);
    EXPECT_EQ(ctx.sound.fault.Peek(), 0);
  }
}

TEST(DriftCorrection, FullRingSetsError4) {
  SetErrorCode(0);
  RecorderContext ctx;
  CSyncBuffer wave(4096, 4), ring(4096, 1);
  ASSERT_EQ(wave.InitInstance(), 1);
  ASSERT_EQ(ring.InitInstance(), 1);
  std::vector<uint8_t> block(4096, 1);
  ASSERT_EQ(wave.Write(block.data(), 4096), 1);
  ctx.sound.driftDirection = -1;  // 4352 bytes do not fit a one-block ring
  DriftCorrector dc;
  EXPECT_TRUE(dc.Step(ctx.sound, wave, ring));
  // Noted in the sound part; only the grab thread raises it.
  EXPECT_EQ(RecorderErrorCode(), 0);
  EXPECT_EQ(ctx.sound.fault.Peek(), ENCODER_SOUND_OVERFLOW);
  RaisePartFaults(ctx);
  EXPECT_EQ(RecorderErrorCode(), ENCODER_SOUND_OVERFLOW);
  EXPECT_EQ(ctx.sound.fault.Peek(), 0);
}

}  // namespace
