#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio_test_support.h"
#include "core/audio/audio_resample.h"
#include "core/audio/dump_audio.h"
#include "core/audio/dump_video.h"
#include "core/engine/recorder_context.h"

namespace {

using audiotest::Block;

struct Received {
  std::vector<std::vector<uint8_t>> blocks;
  static int Cb(const uint8_t* p, int32_t n, void* user) {
    static_cast<Received*>(user)->blocks.emplace_back(p, p + n);
    return 1;
  }
  size_t Bytes() const {
    size_t n = 0;
    for (auto& b : blocks) n += b.size();
    return n;
  }
};

MediaSample Timed(const std::vector<uint8_t>& data, int64_t start, int64_t duration) {
  MediaSample s;
  s.data = data.data();
  s.length = static_cast<int32_t>(data.size());
  s.hasTime = true;
  s.start = start;
  s.stop = start + duration;
  return s;
}

class DumpAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { audiotest::g_now = 5000; }
  Received rx;
  CDumpAudio dump{&Received::Cb, &rx, 1, 16, 32000, &audiotest::Now};
};

TEST_F(DumpAudioTest, SixtyFourMsSamplesPassStraight) {
  dump.SetFormat(1, 16, 32000);
  auto b = Block(7);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dump.Receive(Timed(b, i * 640000, 640000)), CaptureResult::Ok);
  EXPECT_EQ(rx.blocks.size(), 5u);
  EXPECT_EQ(TheRecorderGlobals().driftCorrectionEnabled.load(), 1);
  EXPECT_EQ(TheRecorderGlobals().tickTimedAudio.load(), 0);
}

TEST_F(DumpAudioTest, OtherDurationSwitchesToTheTickClockUntilSetFormat) {
  dump.SetFormat(1, 16, 32000);
  auto b = Block(7, 3200);  // 50 ms
  for (int i = 0; i < 8; ++i) {
    audiotest::g_now += 50;
    dump.Receive(Timed(b, i * 500000, 500000));
  }
  EXPECT_EQ(TheRecorderGlobals().driftCorrectionEnabled.load(), 0);
  EXPECT_EQ(TheRecorderGlobals().tickTimedAudio.load(), 1);
  EXPECT_EQ(rx.blocks.size(), 8u);
  for (auto& blk : rx.blocks) EXPECT_EQ(blk.size(), 3200u);
  dump.SetFormat(1, 16, 32000);
  EXPECT_EQ(TheRecorderGlobals().driftCorrectionEnabled.load(), 1);
  EXPECT_EQ(TheRecorderGlobals().tickTimedAudio.load(), 0);
}

// A device 2 % short of sound for a minute: once the drift passes 8192
// bytes, blocks are lengthened until it is below 4096 again.
TEST_F(DumpAudioTest, ShortDeviceIsStretchedBackIntoStep) {
  dump.SetFormat(1, 16, 32000);
  auto b = Block(1000, 4014);  // 2 % less than 64 ms (4096 bytes) for each 64 ms
  size_t delivered = 0;
  int maxDrift = 0;
  bool stretched = false;
  for (int i = 0; i < 940; ++i) {  // about a minute
    audiotest::g_now += 64;
    dump.Receive(Timed(b, i * 627000, 627000));
    maxDrift = std::max(maxDrift, dump.drift());
    stretched |= dump.stretching();
  }
  for (auto& blk : rx.blocks) {
    EXPECT_EQ(blk.size(), 4014u);
    delivered += blk.size();
  }
  EXPECT_TRUE(stretched);
  EXPECT_LE(maxDrift, 8192 + 4096 + 256);
  EXPECT_LT(std::abs(dump.drift()), 8192 + 256);
  // The sound reaching the callback kept pace with the clock (60 s x 64000).
  const double expected = 940.0 * 64 * 64;
  EXPECT_NEAR(static_cast<double>(delivered), expected, 8192 + 4 * 4014);
}

// Blocks of an odd length: every stretched block keeps its last byte.
TEST_F(DumpAudioTest, OddBlocksAreStretchedWithinThemselves) {
  dump.SetFormat(1, 16, 32000);
  std::vector<uint8_t> b(4015, 0);  // silence: no sample byte of it, stretched or not, is 0xAB
  b.back() = 0xAB;
  bool stretched = false;
  const int blocks = 300;
  for (int i = 0; i < blocks; ++i) {
    audiotest::g_now += 64;  // 4096 bytes due per block: the device is short
    dump.Receive(Timed(b, i * 627000, 627000));
    stretched |= dump.stretching();
  }
  ASSERT_TRUE(stretched);
  size_t marks = 0;
  for (const auto& blk : rx.blocks) marks += static_cast<size_t>(std::count(blk.begin(), blk.end(), 0xAB));
  // All but the few blocks still in the ring reached the callback.
  EXPECT_GE(marks, static_cast<size_t>(blocks - 5));
  EXPECT_LE(marks, static_cast<size_t>(blocks));
}

TEST_F(DumpAudioTest, ShortBlocksAreNotShortened) {
  dump.SetFormat(1, 16, 32000);
  auto b = Block(1, 256);
  for (int i = 0; i < 200; ++i) {
    audiotest::g_now += 1;  // 64 bytes due per ms: far too much sound
    dump.Receive(Timed(b, 0, 80000));
  }
  ASSERT_EQ(rx.blocks.size(), 200u);
  for (auto& blk : rx.blocks) EXPECT_EQ(blk.size(), 256u);
}

TEST_F(DumpAudioTest, MediaTypeChecks) {
  MediaType good = PcmMediaType(1, 16, 32000);
  MediaType shortFormat = good;
  shortFormat.format.resize(17);
  MediaType video = good;
  video.major = MajorType::Video;
  MediaType noWave = good;
  noWave.formatType = FormatType::VideoInfo;
  struct Case {
    const char* what;
    const MediaType* type;
    CaptureResult result;
  };
  const MediaType stereo = PcmMediaType(2, 16, 32000), fast = PcmMediaType(1, 16, 44100);
  const Case cases[] = {{"none", nullptr, CaptureResult::Pointer},
                        {"not a wave format", &noWave, CaptureResult::InvalidArg},
                        {"short format", &shortFormat, CaptureResult::Fail},
                        {"not audio", &video, CaptureResult::InvalidArg},
                        {"other channels", &stereo, CaptureResult::InvalidArg},
                        {"other rate", &fast, CaptureResult::InvalidArg},
                        {"the fixed format", &good, CaptureResult::Ok}};
  for (const Case& c : cases) EXPECT_EQ(dump.CheckMediaType(c.type), c.result) << c.what;
  CDumpAudio open(&Received::Cb, &rx, 0, 0, 0);
  EXPECT_EQ(open.CheckMediaType(&stereo), CaptureResult::Ok);
}

int ColourSpace(uint32_t subtype) { return subtype == 0x32595559 ? 1 : 0; }  // YUY2 only

MediaType VideoType(int w, int h, uint32_t sizeImage = 0, uint32_t biSize = 40) {
  MediaType t;
  t.major = MajorType::Video;
  t.subtype = 0x32595559;
  t.formatType = FormatType::VideoInfo;
  VideoInfoHeader v;
  v.bmiHeader.biSize = biSize;
  v.bmiHeader.biWidth = w;
  v.bmiHeader.biHeight = h;
  v.bmiHeader.biBitCount = 16;
  v.bmiHeader.biSizeImage = sizeImage;
  t.SetFormat(v);
  return t;
}

TEST(DumpVideo, ThinsToTheRequestedRateAndDropsTheFirstFrame) {
  audiotest::g_now = 1000;
  Received rx;
  CDumpVideo dump(&rx, &Received::Cb, &ColourSpace, &audiotest::Now);
  dump.SetFormat(320, 240, 15.0);
  dump.Run();
  std::vector<uint8_t> frame(320 * 240 * 2, 9);
  MediaSample s;
  s.data = frame.data();
  s.length = static_cast<int32_t>(frame.size());
  std::vector<bool> passed;
  for (int i = 0; i < 60; ++i) {  // two seconds at 30 fps
    const size_t before = rx.blocks.size();
    audiotest::g_now = 1000 + (i * 1000) / 30;
    dump.Receive(s);
    passed.push_back(rx.blocks.size() > before);
  }
  EXPECT_FALSE(passed[0]);
  EXPECT_NEAR(static_cast<double>(rx.blocks.size()), 29.0, 1.0);
  // A restart begins the pacing again.
  audiotest::g_now += 5000;
  dump.Run();
  dump.Receive(s);
  EXPECT_EQ(dump.delivered(), 0);
}

TEST(DumpVideo, MediaTypeChecks) {
  CDumpVideo dump(nullptr, &Received::Cb, &ColourSpace, &audiotest::Now);
  dump.SetFormat(320, 240, 15.0);
  MediaType good = VideoType(320, 240), sized = VideoType(320, 240, 320 * 240 * 2);
  MediaType shortFormat = good;
  shortFormat.format.resize(87);
  MediaType rgb = good;
  rgb.subtype = 0x12345678;
  MediaType audio = good;
  audio.major = MajorType::Audio;
  MediaType wrongSize = VideoType(320, 240, 1234), wrongHeader = VideoType(320, 240, 0, 44),
            other = VideoType(160, 120);
  struct Case {
    const char* what;
    const MediaType* type;
    CaptureResult result;
  };
  const Case cases[] = {{"none", nullptr, CaptureResult::Pointer},
                        {"short format", &shortFormat, CaptureResult::Fail},
                        {"not video", &audio, CaptureResult::InvalidArg},
                        {"unknown colour space", &rgb, CaptureResult::InvalidArg},
                        {"other size", &other, CaptureResult::InvalidArg},
                        {"image size wrong", &wrongSize, CaptureResult::InvalidArg},
                        {"header size wrong", &wrongHeader, CaptureResult::InvalidArg},
                        {"image size 0", &good, CaptureResult::Ok},
                        {"image size right", &sized, CaptureResult::Ok}};
  for (const Case& c : cases) EXPECT_EQ(dump.CheckMediaType(c.type), c.result) << c.what;
}

std::vector<uint8_t> Interleaved(int channels, int bits, int rate, int frames,
                                 const std::vector<double>& amps, double freq = 500) {
  std::vector<uint8_t> out;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const double v = amps[c] * std::sin(2 * M_PI * freq * f / rate);
      if (bits == 8) {
        out.push_back(static_cast<uint8_t>(std::lround(v / 256) + 128));
      } else {
        const auto s = static_cast<int16_t>(std::lround(v));
        out.push_back(static_cast<uint8_t>(s & 0xFF));
        out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
      }
    }
  }
  return out;
}

double PeakOf(const std::vector<uint8_t>& pcm16, size_t skipSamples) {
  double peak = 0;
  for (size_t i = skipSamples; i < pcm16.size() / 2; ++i)
    peak = std::max(peak, std::fabs(static_cast<double>(audiotest::SampleAt(pcm16, i))));
  return peak;
}

TEST(AudioResample, OneSecondOfInputBecomesOneSecondAtTheTarget) {
  struct Case {
    const char* what;
    int channels, bits, rate;
    std::vector<double> amps;
    double expectPeak;
  };
  const Case cases[] = {
      {"stereo 16-bit 44100: left and right averaged", 2, 16, 44100, {12000, 4000}, 8000},
      {"mono 8-bit 22050: widened to 16 bits", 1, 8, 22050, {20000}, 20000},
      {"four channels: mixed down", 4, 16, 48000, {8000, 8000, 0, 0}, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAudioResample r(1, 16, 32000);
    ASSERT_EQ(r.SetInputType(PcmMediaType(c.channels, c.bits, c.rate)), CaptureResult::Ok);
    const auto second = Interleaved(c.channels, c.bits, c.rate, c.rate, c.amps);
    // Half a second: nothing yet.
    MediaSample half;
    half.data = second.data();
    half.length = static_cast<int32_t>(second.size() / 2);
    OutputSample out;
    EXPECT_EQ(r.Transform(half, &out), CaptureResult::False);
    MediaSample rest = half;
    rest.data = second.data() + half.length;
    rest.length = static_cast<int32_t>(second.size()) - half.length;
    rest.hasTime = true;
    rest.start = 5000000;
    rest.stop = 10000000;
    rest.syncPoint = true;
    ASSERT_EQ(r.Transform(rest, &out), CaptureResult::Ok);
    EXPECT_EQ(out.data.size(), 64000u);
    EXPECT_TRUE(out.hasTime && out.syncPoint);
    EXPECT_EQ(out.start, 5000000);
    EXPECT_NEAR(PeakOf(out.data, 100), c.expectPeak, c.expectPeak * 0.04);
  }
}

TEST(AudioResample, LongSamplesAreCollectedWithoutOverrun) {
  CAudioResample r(1, 16, 32000);
  ASSERT_EQ(r.SetInputType(PcmMediaType(2, 16, 44100)), CaptureResult::Ok);
  const auto three = Interleaved(2, 16, 44100, 44100 * 3 + 1000, {6000, 6000});
  MediaSample s;
  s.data = three.data();
  s.length = static_cast<int32_t>(three.size());
  OutputSample out;
  ASSERT_EQ(r.Transform(s, &out), CaptureResult::Ok);
  EXPECT_EQ(out.data.size(), 3u * 64000);
  EXPECT_EQ(r.buffered(), 1000 * 4);
}

TEST(AudioResample, FormatChangeOnASampleDropsCollectedInput) {
  CAudioResample r(1, 16, 32000);
  ASSERT_EQ(r.SetInputType(PcmMediaType(2, 16, 44100)), CaptureResult::Ok);
  const auto part = Interleaved(2, 16, 44100, 30000, {1000, 1000});
  MediaSample s;
  s.data = part.data();
  s.length = static_cast<int32_t>(part.size());
  OutputSample out;
  EXPECT_EQ(r.Transform(s, &out), CaptureResult::False);
  const MediaType mono = PcmMediaType(1, 16, 16000);
  const auto newPart = Interleaved(1, 16, 16000, 10000, {1000});
  MediaSample changed;
  changed.data = newPart.data();
  changed.length = static_cast<int32_t>(newPart.size());
  changed.mediaType = &mono;
  EXPECT_EQ(r.Transform(changed, &out), CaptureResult::False);
  EXPECT_EQ(r.secondBytes(), 32000);
  EXPECT_EQ(r.buffered(), 20000);
}

TEST(AudioResample, FormatsWhoseSecondDoesNotFitAreRefused) {
  struct Case {
    const char* what;
    uint16_t channels, bits;
    uint32_t rate;
    CaptureResult expected;
  } cases[] = {
      {"a second of 2^32 + 2 bytes", 3, 16, 0x2AAAAAABu, CaptureResult::TypeNotAccepted},
      {"the largest rate", 2, 16, 0xFFFFFFFFu, CaptureResult::TypeNotAccepted},
      {"every channel", 65535, 16, 44100, CaptureResult::TypeNotAccepted},
      {"nine channels", 9, 16, 48000, CaptureResult::TypeNotAccepted},
      {"just too fast", 2, 16, 384001, CaptureResult::TypeNotAccepted},
      {"eight channels at 384 kHz", 8, 16, 384000, CaptureResult::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MediaType type = PcmMediaType(c.channels, c.bits, c.rate);
    CAudioResample r(1, 16, 32000);
    EXPECT_EQ(r.CheckInputType(type), c.expected);
    EXPECT_EQ(r.SetInputType(type), c.expected);
    // A sample that announces the format on a filter set up for another.
    CAudioResample running(1, 16, 32000);
    ASSERT_EQ(running.SetInputType(PcmMediaType(1, 16, 32000)), CaptureResult::Ok);
    const std::vector<uint8_t> bytes(64, 1);
    MediaSample s;
    s.data = bytes.data();
    s.length = static_cast<int32_t>(bytes.size());
    s.mediaType = &type;
    OutputSample out;
    const CaptureResult got = running.Transform(s, &out);
    if (c.expected == CaptureResult::Ok) {
      EXPECT_EQ(got, CaptureResult::False);
      EXPECT_EQ(running.secondBytes(), int32_t{c.channels} * c.bits / 8 * static_cast<int32_t>(c.rate));
    } else {
      EXPECT_EQ(got, CaptureResult::TypeNotAccepted);
      EXPECT_EQ(running.secondBytes(), 64000);
    }
    EXPECT_TRUE(out.data.empty());
  }
}

TEST(AudioResample, TypeNegotiation) {
  CAudioResample r(1, 16, 32000);
  const MediaType in = PcmMediaType(2, 16, 44100);
  MediaType out;
  EXPECT_EQ(r.GetMediaType(0, nullptr, &out), CaptureResult::Unexpected);
  EXPECT_EQ(r.GetMediaType(0, &in, nullptr), CaptureResult::Pointer);
  EXPECT_EQ(r.GetMediaType(-1, &in, &out), CaptureResult::InvalidArg);
  EXPECT_EQ(r.GetMediaType(2, &in, &out), CaptureResult::NoMoreItems);
  for (int pos : {0, 1}) {
    ASSERT_EQ(r.GetMediaType(pos, &in, &out), CaptureResult::Ok);
    WaveFormatEx w;
    ASSERT_TRUE(out.FormatAs(w));
    EXPECT_EQ(w.nChannels, 1);
    EXPECT_EQ(w.nSamplesPerSec, 32000u);
    EXPECT_EQ(w.nAvgBytesPerSec, 64000u);
    EXPECT_EQ(w.nBlockAlign, 2);
    EXPECT_EQ(r.CheckTransform(&in, &out), CaptureResult::Ok);
  }
  MediaType video = in;
  video.major = MajorType::Video;
  MediaType adpcm = in;
  WaveFormatEx w;
  adpcm.FormatAs(w);
  w.wFormatTag = 2;
  adpcm.SetFormat(w);
  EXPECT_EQ(r.CheckInputType(video), CaptureResult::Fail);
  EXPECT_EQ(r.CheckInputType(adpcm), CaptureResult::TypeNotAccepted);
  EXPECT_EQ(r.CheckTransform(&in, &in), CaptureResult::TypeNotAccepted);
  EXPECT_EQ(r.DecideBufferSize(false, nullptr), CaptureResult::Unexpected);
  EXPECT_EQ(r.DecideBufferSize(true, [](int32_t& n, int32_t& size) { n = 1; size = 400000; return true; }),
            CaptureResult::Fail);
  EXPECT_EQ(r.DecideBufferSize(true, [](int32_t& n, int32_t& size) { return n == 1 && size == 500000; }),
            CaptureResult::Ok);
}

}  // namespace
