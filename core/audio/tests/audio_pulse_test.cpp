// The sound path against the PulseAudio server of the test services: a sine
// source as the microphone and a null sink as the speakers.
#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <atomic>
#include <fstream>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "audio_test_support.h"
#include "child_process.h"
#include "core/audio/audio_callback.h"
#include "core/audio/audio_level.h"
#include "core/audio/audio_track.h"
#include "core/audio/dump_audio.h"
#include "core/audio/system_sound.h"
#include "core/audio/vorbis_coder.h"
#include "plat/audio/audio.h"
#include "plat/base/ticks.h"
#include "plat/msg/msg.h"
#include "temp_dir.h"
#include "track_file.h"

namespace {

using plat::audio::CapturedBlock;
using plat::audio::CaptureStream;

bool SineSource(std::string& name) {
  std::vector<plat::audio::SourceInfo> all;
  if (!plat::audio::ListSources(all)) return false;
  for (auto& s : all)
    if (s.description.rfind("Sine", 0) == 0) {
      name = s.name;
      return true;
    }
  return false;
}

#define REQUIRE_SINE(name)                                   \
  std::string name;                                          \
  if (!SineSource(name)) GTEST_SKIP() << "no PulseAudio server with a sine source"

MediaSample AsSample(const CapturedBlock& b) {
  MediaSample s;
  s.data = b.data;
  s.length = static_cast<int32_t>(b.bytes);
  s.hasTime = true;
  s.start = b.startTime;
  s.stop = b.stopTime;
  return s;
}

// Pumps this thread's messages for ms milliseconds.
void PumpFor(uint32_t ms) {
  const uint64_t end = plat::GetTickCount64() + ms;
  while (plat::GetTickCount64() < end) {
    plat::PumpMessages();
    plat::Sleep(5);
  }
  plat::PumpMessages();
}

TEST(PulseSoundPath, ThreeSecondsOfTheSineGiveRecordsAndLevels) {
  REQUIRE_SINE(mic);
  testsupport::TempDir dir;
  RecorderContext ctx;
  ctx.writer.folderPath = dir.path();
  ctx.sound.kWave = std::make_unique<CSyncBuffer>(4096, 1600);
  ASSERT_EQ(ctx.sound.kWave->InitInstance(), 1);
  SetAudioClock(nullptr);
  SetErrorCode(0);
  TheRecorderGlobals().audioAdjusting = 0;
  std::vector<uintptr_t> levels;
  const plat::WindowId meter = plat::CreateWindow("meter", "", [&](plat::WindowId, uint32_t m, uintptr_t w, intptr_t) -> intptr_t {
    if (m == AudioLevelMessage) levels.push_back(w);
    return 0;
  });
  ctx.sound.volumeMeterWindow = static_cast<int32_t>(meter);
  ctx.sound.levelByteCounter = 16384;  // as the grab thread sets it

  CDumpAudio dump(&OnAudioCB, &ctx, 1, 16, 32000);
  dump.SetFormat(1, 16, 32000);
  std::mutex m;
  uint32_t amplitude = 0;
  int silentBlocks = 0;  // the test source itself goes quiet when a loaded machine starves it
  std::atomic<uint32_t> firstTick{0};
  auto stream = CaptureStream::Open(mic, plat::audio::Format{}, 4096, [&](const CapturedBlock& b) {
    {
      std::lock_guard lock(m);
      const auto* s = reinterpret_cast<const int16_t*>(b.data);
      uint32_t peak = 0;
      for (uint32_t i = 0; i < b.bytes / 2; ++i) peak = std::max<uint32_t>(peak, std::abs(s[i]));
      amplitude = std::max(amplitude, peak);
      if (LevelOfPeak(peak) == 0) ++silentBlocks;
    }
    uint32_t none = 0;
    firstTick.compare_exchange_strong(none, b.tick);
    dump.Receive(AsSample(b));
  });
  ASSERT_NE(stream, nullptr);
  ctx.writer.startTick = plat::GetTickCount();
  ctx.run.started = 1;
  ASSERT_TRUE(stream->Start());
  for (int i = 0; i < 400 && !firstTick; ++i) plat::Sleep(5);
  ASSERT_NE(firstTick.load(), 0u) << "no sound from " << mic;
  // Three seconds from the start of the sound (the first block ends 64 ms
  // in), with a little slack for the last block's delivery.
  PumpFor(3000 - 64 + 40);
  ctx.run.started = 0;
  stream->Stop();
  PumpFor(20);
  plat::DestroyWindow(meter);

  EXPECT_EQ(TheRecorderGlobals().driftCorrectionEnabled.load(), 1) << "device blocks were not 64 ms";
  VorbisCOder::SetLibraryName(nullptr);
  VorbisCOder coder;
  ASSERT_TRUE(coder.Init(32000, 32, 1, ctx.sound.kWave.get()));
  uint32_t t = 0;
  const int records = coder.Encode(*ctx.sound.kWave, t, nullptr);
  EXPECT_GE(records, 46);
  EXPECT_LE(records, 47);
  EXPECT_EQ(ctx.sound.fault.Peek(), 0);
  EXPECT_EQ(coder.faults().Peek(), 0);
  EXPECT_EQ(RecorderErrorCode(), 0);
  EXPECT_FALSE(std::ifstream(dir.File("AudioCBError.txt")).good()) << "drift log written";

  // One level per 16384 bytes, from the first block on; each the Part's
  // formula applied to the sine's peak (sampled every eighth sample).
  ASSERT_GT(amplitude, 8000u);
  EXPECT_GE(levels.size(), static_cast<size_t>(records / 4));
  EXPECT_LE(levels.size(), static_cast<size_t>(records / 4 + 1));
  int silentLevels = 0;
  for (uintptr_t level : levels) {
    EXPECT_LE(level, LevelOfPeak(amplitude));
    if (level == 0 && ++silentLevels <= silentBlocks) continue;  // the level of a silent block
    EXPECT_GE(level, LevelOfPeak(amplitude * 94 / 100));
  }
}

TEST(PulseSoundPath, AudioTrackOfTheSineVerifies) {
  REQUIRE_SINE(mic);
  testsupport::TempDir dir;
  const std::string path = dir.File("track.zqa");
  VorbisCOder::SetLibraryName(nullptr);
  ASSERT_EQ(OpenAudioTrack(path.c_str(), 64), 0);
  // The audio device's callback passes blocks on while the track records.
  auto stream = CaptureStream::Open(mic, plat::audio::Format{}, 4096, [](const CapturedBlock& b) {
    if (TrackRecording()) WriteTrackPcm(b.data, static_cast<int32_t>(b.bytes));
  });
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(stream->Start());
  StartRecordAudio();
  plat::Sleep(1000);
  StopRecordAudio();
  stream->Stop();
  FinishAudioTrack();
  audiotest::TrackFile f;
  audiotest::VerifyTrack(path, f);
  EXPECT_GE(f.times.size(), 13u);
  EXPECT_LE(f.times.size(), 17u);
}

// Plays a tone of freq Hz into the default sink for ms milliseconds.
void PlayTone(double freq, int ms) {
  pa_sample_spec sampleSpec{PA_SAMPLE_S16LE, 32000, 1};
  int err = 0;
  // A short buffer, so that the tone plays while it is written.
  pa_buffer_attr attr;
  attr.maxlength = attr.prebuf = attr.minreq = attr.fragsize = static_cast<uint32_t>(-1);
  attr.tlength = 6400;
  pa_simple* s = pa_simple_new(nullptr, "tone", PA_STREAM_PLAYBACK, nullptr, "tone", &sampleSpec, nullptr, &attr, &err);
  if (!s) return;
  std::vector<int16_t> chunk(320);
  for (int n = 0; n < ms / 10; ++n) {
    for (int i = 0; i < 320; ++i)
      chunk[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * freq * (n * 320 + i) / 32000));
    if (pa_simple_write(s, chunk.data(), chunk.size() * 2, &err) < 0) break;
  }
  pa_simple_drain(s, &err);
  pa_simple_free(s);
}

TEST(PulseSystemSound, ComponentHearsWhatIsPlayed) {
  REQUIRE_SINE(mic);
  plat::DynLib lib;
  ASSERT_EQ(lib.Load(dunwick::kLibraryName), plat::BindStatus::Ok);
  CanRecordSystemAudioFn can = nullptr;
  ASSERT_EQ(lib.Bind("CanRecordSystemAudio", can), plat::BindStatus::Ok);
  EXPECT_GT(can(), 0);

  RecorderContext ctx;
  ctx.sound.kSysWave = std::make_unique<CSyncBuffer>(4096, 1600);
  ASSERT_EQ(ctx.sound.kSysWave->InitInstance(), 1);
  SystemSoundComponent sys;
  ASSERT_TRUE(sys.Create(32000, &SystemSoundCB, &ctx));
  ASSERT_TRUE(sys.Start());
  std::thread tone([] { PlayTone(1000, 1500); });
  plat::Sleep(1200);
  sys.Stop();
  tone.join();
  sys.Release();

  // Among the captured blocks the tone is there: loud and at 1000 Hz.
  int loudBlocks = 0;
  uint8_t* block = nullptr;
  while (ctx.sound.kSysWave->GetBlock(&block) == 4096 && block) {
    std::vector<uint8_t> b(block, block + 4096);
    ctx.sound.kSysWave->ReleaseBlock(block);
    int peak = 0, crossings = 0;
    for (size_t i = 0; i < 2048; ++i) {
      const int s = audiotest::SampleAt(b, i);
      peak = std::max(peak, std::abs(s));
      if (i > 0 && (audiotest::SampleAt(b, i - 1) < 0) != (s < 0)) ++crossings;
    }
    // 64 ms of 1000 Hz: 128 zero crossings.
    if (peak > 6000 && std::abs(crossings - 128) <= 4) ++loudBlocks;
  }
  EXPECT_GE(loudBlocks, 8);
}

// Without a sound server there is no monitor source.
TEST_CHILD(no_system_sound) {
  setenv("PULSE_SERVER", "unix:/nonexistent/brivanta-native", 1);
  plat::DynLib lib;
  CanRecordSystemAudioFn can = nullptr;
  if (lib.Load(dunwick::kLibraryName) != plat::BindStatus::Ok ||
      lib.Bind("CanRecordSystemAudio", can) != plat::BindStatus::Ok)
    return 2;
  RecorderContext ctx;
  SystemSoundComponent sys;
  const bool created = sys.Create(32000, &SystemSoundCB, &ctx);
  // The recording goes on: the encoder works without a system ring.
  CSyncBuffer mic(4096, 16);
  mic.InitInstance();
  for (int i = 0; i < 3; ++i) mic.Write(audiotest::Block(100).data(), 4096);
  VorbisCOder coder;
  uint32_t t = 0;
  const int records = coder.Init(32000, 32, 1, &mic) ? coder.Encode(mic, t, nullptr) : -1;
  std::printf("can=%d created=%d records=%d\n", can(), created ? 1 : 0, records);
  return 0;
}

TEST(PulseSystemSound, NoMonitorSourceMeansNoSystemSound) {
  std::string out;
  ASSERT_EQ(testsupport::RunChild("no_system_sound", {}, &out), 0);
  EXPECT_EQ(out, "can=0 created=0 records=3\n");
}

}  // namespace
