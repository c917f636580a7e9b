#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_test_support.h"
#include "core/audio/audio_level.h"
#include "plat/msg/msg.h"
#include "temp_dir.h"

namespace {

using audiotest::Block;
using audiotest::Recording;

std::string DriftLog(const testsupport::TempDir& dir) {
  std::string s;
  if (FILE* f = std::fopen(dir.File("AudioCBError.txt").c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

TEST(AudioLevel, PeakOfEveryEighthSampleInTheFirstQuarter) {
  auto b = Block(0);
  auto put = [&](size_t sample, int16_t v) { std::memcpy(&b[sample * 2], &v, 2); };
  put(3, -32768);   // not an eighth sample
  put(512, 32767);  // beyond the first quarter (1024 bytes)
  EXPECT_EQ(BlockPeak(b.data(), 4096), 0u);
  put(8, -1000);
  put(504, 2000);
  EXPECT_EQ(BlockPeak(b.data(), 4096), 2000u);
  // A short block: the first quarter of what is there.
  EXPECT_EQ(BlockPeak(b.data(), 2048), 0u + 1000u);
  EXPECT_EQ(LevelOfPeak(32767), 99u);
  EXPECT_EQ(LevelOfPeak(32768), 100u);
  EXPECT_EQ(LevelOfPeak(0), 0u);
}

// The drift rules, with the media time set by the injected clock.
TEST(OnAudioCB, DriftTable) {
  struct Case {
    const char* what;
    int64_t waveBefore;     // bytes already in kWave by the clock's account
    int32_t mediaMs;
    uint32_t blocksQueued;  // blocks in kWave afterwards
    int direction;
    int adjusting;
    const char* log;        // drift-log line, "" for none
  };
  const Case cases[] = {
      {"sound 2.5 s late: silence inserted", 0, 2564, 40, 0, 0,
       "OnAudioCB error at 2564 ms, delta -2496, dup 159744 bytes \n"},
      {"sound 2 s early: block dropped", 200000, 1000, 0, 0, 0,
       "OnAudioCB error at 1000 ms, delta 2176, drop 4096 bytes \n"},
      {"1.1 s too much: correction down", 70000, 0, 1, 1, 1, ""},
      {"1.4 s too little: correction up", 0, 1500, 1, -1, 1, ""},
      {"within a second: nothing", 0, 900, 1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    Recording r(dir.path());
    r.ctx->sound.waveBytesWritten = c.waveBefore;
    r.AtMediaMs(c.mediaMs);
    auto b = Block(100);
    OnAudioCB(b.data(), 4096, r.ctx.get());
    EXPECT_EQ(r.BlocksInWave(), c.blocksQueued);
    EXPECT_EQ(r.ctx->sound.driftDirection.load(), c.direction);
    EXPECT_EQ(TheRecorderGlobals().audioAdjusting.load(), c.adjusting);
    EXPECT_EQ(DriftLog(dir), c.log);
    EXPECT_EQ(r.ctx->sound.fault.Peek(), 0);
  }
}

TEST(OnAudioCB, CorrectionRepeatsUntilWithin200Ms) {
  testsupport::TempDir dir;
  Recording r(dir.path());
  auto b = Block(1);
  r.ctx->sound.waveBytesWritten = 80000;  // 1.25 s ahead
  OnAudioCB(b.data(), 4096, r.ctx.get());
  ASSERT_EQ(r.ctx->sound.driftDirection.load(), 1);
  // While the loop corrects, no new check runs.
  r.ctx->sound.waveBytesWritten = 0;
  r.AtMediaMs(5000);
  OnAudioCB(b.data(), 4096, r.ctx.get());
  EXPECT_EQ(r.ctx->sound.driftDirection.load(), 1);
  EXPECT_EQ(DriftLog(dir), "");
  // The loop is done but 300 ms remain: another correction.
  r.ctx->sound.driftDirection = 0;
  r.AtMediaMs(0);
  r.ctx->sound.waveBytesWritten = 300 * 64 - 4096;
  OnAudioCB(b.data(), 4096, r.ctx.get());
  EXPECT_EQ(r.ctx->sound.driftDirection.load(), 1);
  EXPECT_EQ(TheRecorderGlobals().audioAdjusting.load(), 1);
  // Now 150 ms: done.
  r.ctx->sound.driftDirection = 0;
  r.ctx->sound.waveBytesWritten = 150 * 64 - 4096;
  OnAudioCB(b.data(), 4096, r.ctx.get());
  EXPECT_EQ(r.ctx->sound.driftDirection.load(), 0);
  EXPECT_EQ(TheRecorderGlobals().audioAdjusting.load(), 0);
}

TEST(OnAudioCB, PausedBlocksAreIgnoredAndThePauseIsNoDrift) {
  testsupport::TempDir dir;
  Recording r(dir.path());
  auto b = Block(1);
  for (int i = 0; i < 10; ++i) {
    r.AtMediaMs(64 * i);
    OnAudioCB(b.data(), 4096, r.ctx.get());
  }
  r.ctx->run.paused = 1;
  for (int i = 0; i < 200; ++i) {  // 12.8 s of pause
    audiotest::g_now += 64;
    OnAudioCB(b.data(), 4096, r.ctx.get());
  }
  EXPECT_EQ(r.BlocksInWave(), 10u);
  // Resume adds the paused span to the offset, as EncoderResume does.
  r.ctx->writer.timeOffsetMs += 200 * 64;
  r.ctx->run.paused = 0;
  r.AtMediaMs(640);
  OnAudioCB(b.data(), 4096, r.ctx.get());
  EXPECT_EQ(r.BlocksInWave(), 11u);
  EXPECT_EQ(r.ctx->sound.driftDirection.load(), 0);
  EXPECT_EQ(TheRecorderGlobals().audioAdjusting.load(), 0);
  EXPECT_EQ(DriftLog(dir), "");
  EXPECT_EQ(TheRecorderGlobals().audioDeliveredBytes.load() >= 211 * 4096, true);
}

TEST(OnAudioCB, FullRingSetsError4) {
  testsupport::TempDir dir;
  Recording r(dir.path());
  r.ctx->sound.kWave = std::make_unique<CSyncBuffer>(4096, 2);
  ASSERT_EQ(r.ctx->sound.kWave->InitInstance(), 1);
  auto b = Block(1);
  for (int i = 0; i < 3; ++i) {
    r.AtMediaMs(64 * i);
    OnAudioCB(b.data(), 4096, r.ctx.get());
  }
  EXPECT_EQ(r.ctx->sound.fault.Peek(), ENCODER_SOUND_OVERFLOW);
  EXPECT_EQ(RecorderErrorCode(), 0) << "the capture thread never sets it";
  RaisePartFaults(*r.ctx);
  EXPECT_EQ(RecorderErrorCode(), ENCODER_SOUND_OVERFLOW);
  EXPECT_EQ(r.ctx->sound.waveBytesWritten.load(), 2 * 4096);
}

TEST(OnAudioCB, LevelMessageEvery16384BytesThroughTheMeterWindow) {
  testsupport::TempDir dir;
  Recording r(dir.path());
  std::vector<uintptr_t> levels;
  const plat::WindowId meter = plat::CreateWindow("meter", "", [&](plat::WindowId, uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
    if (msg == AudioLevelMessage) {
      EXPECT_EQ(l, 0);
      levels.push_back(w);
    }
    return 0;
  });
  ASSERT_NE(meter, 0u);
  r.ctx->sound.volumeMeterWindow = static_cast<int32_t>(meter);
  r.ctx->sound.levelByteCounter = 8192;  // as SetVolumeMeter leaves it
  std::vector<int16_t> peaks = {32767, -32768, 8192, 1000, 5000, 6000, 7000, 8000, 9000, 10000};
  for (size_t i = 0; i < peaks.size(); ++i) {
    auto b = Block(0);
    std::memcpy(&b[16 * (i + 1)], &peaks[i], 2);
    r.AtMediaMs(static_cast<int32_t>(64 * i));
    OnAudioCB(b.data(), 4096, r.ctx.get());
  }
  plat::PumpMessages();
  plat::DestroyWindow(meter);
  // The 2nd block reaches 16384, then every 4th: blocks 2, 6 and 10.
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0], LevelOfPeak(32768));
  EXPECT_EQ(levels[1], LevelOfPeak(6000));
  EXPECT_EQ(levels[2], LevelOfPeak(10000));
}

TEST(SystemSoundCB, QueuesWhileTheRingExistsPausedOrNot) {
  testsupport::TempDir dir;
  Recording r(dir.path());
  auto b = Block(5);
  SystemSoundCB(b.data(), 4096, r.ctx.get());  // no ring: nothing happens
  r.ctx->sound.kSysWave = std::make_unique<CSyncBuffer>(4096, 1600);
  ASSERT_EQ(r.ctx->sound.kSysWave->InitInstance(), 1);
  r.ctx->run.paused = 1;
  SystemSoundCB(b.data(), 4096, r.ctx.get());
  SystemSoundCB(b.data(), 4096, r.ctx.get());
  EXPECT_EQ(r.ctx->sound.kSysWave->ReadableBytes(), 8192u);
}

}  // namespace
