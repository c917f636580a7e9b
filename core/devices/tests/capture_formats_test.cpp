// Format choice, colour spaces, list texts, the volume scale and the
// encoder's rate and stride rules: pure functions over tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/devices/audio_mixer.h"
#include "core/devices/capture_formats.h"
#include "core/devices/device_list.h"
#include "core/devices/video_resize.h"
#include "core/devices/xvid_encoder.h"
#include "plat/camera/camera.h"

namespace {

using plat::camera::FourCC;

TEST(ColourSpace, CodesOfTheSubtypes) {
  const struct {
    uint32_t subtype;
    int32_t code;
  } cases[] = {
      {FourCC('I', '4', '2', '0'), 2}, {FourCC('I', 'Y', 'U', 'V'), 2}, {plat::camera::kI420, 2},
      {FourCC('Y', 'V', '1', '2'), 4}, {FourCC('Y', 'U', 'Y', '2'), 8}, {FourCC('Y', 'U', 'Y', 'V'), 8},
      {FourCC('U', 'Y', 'V', 'Y'), 16}, {FourCC('Y', 'V', 'Y', 'U'), 32}, {plat::camera::kRgb24, 512},
      {plat::camera::kMjpg, 513},      {FourCC('H', '2', '6', '4'), 0}, {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ColourSpaceOf(c.subtype), c.code) << std::hex << c.subtype;
}

VideoCapability Cap(uint32_t fourcc, int32_t w, int32_t h, int64_t minInterval = 333333,
                    int64_t maxInterval = 1000000) {
  return {VideoMediaType(fourcc, w, h, minInterval), minInterval, maxInterval};
}

TEST(BestVideoFormat, ChoosesTheSmallestThatIsLargeAndFastEnough) {
  using namespace plat::camera;
  const uint32_t kH264 = FourCC('H', '2', '6', '4');
  const struct Case {
    const char* what;
    std::vector<VideoCapability> caps;
    int32_t w, h;
    double fps;
    int expected;
  } cases[] = {
      {"smaller in both replaces", {Cap(kYuyv, 640, 480), Cap(kYuyv, 320, 240), Cap(kYuyv, 160, 120)}, 160, 120, 15, 2},
      {"too small is skipped", {Cap(kYuyv, 320, 240), Cap(kYuyv, 160, 100)}, 160, 120, 15, 0},
      {"equal size: RGB24 after YUY2", {Cap(kYuyv, 320, 240), Cap(kRgb24, 320, 240)}, 320, 240, 15, 1},
      {"equal size: RGB24 before YUY2", {Cap(kRgb24, 320, 240), Cap(kYuyv, 320, 240)}, 320, 240, 15, 0},
      {"equal size otherwise keeps the first", {Cap(kYuyv, 320, 240), Cap(kI420, 320, 240)}, 320, 240, 15, 0},
      {"unknown colour space is skipped", {Cap(kH264, 160, 120), Cap(kYuyv, 640, 480)}, 160, 120, 15, 1},
      {"too slow is skipped", {Cap(kYuyv, 160, 120, 1000000), Cap(kYuyv, 320, 240)}, 160, 120, 15, 1},
      {"a worse aspect does not replace", {Cap(kYuyv, 640, 480), Cap(kYuyv, 400, 200)}, 160, 120, 15, 0},
      {"all smaller", {Cap(kYuyv, 160, 120), Cap(kRgb24, 176, 144)}, 320, 240, 15, -1},
      {"all slower", {Cap(kYuyv, 320, 240, 1000000)}, 160, 120, 15, -1},
      {"none at all", {}, 160, 120, 15, -1},
  };
  for (const Case& c : cases) {
    MediaType chosen;
    EXPECT_EQ(BestVideoFormat(c.caps, c.w, c.h, c.fps, &chosen), c.expected) << c.what;
    if (c.expected >= 0) {
      EXPECT_EQ(chosen.subtype, c.caps[c.expected].type.subtype) << c.what;
      EXPECT_EQ(VideoWidth(chosen), VideoWidth(c.caps[c.expected].type)) << c.what;
    }
  }
}

TEST(BestVideoFormat, IntervalOfTheRequestedRateCutToTheSlowest) {
  const std::vector<VideoCapability> caps{Cap(plat::camera::kYuyv, 320, 240, 333333, 1000000)};
  const struct {
    double fps;
    int64_t interval;
  } cases[] = {{5, 1000000}, {15, 666666}, {30, 333333}, {10, 1000000}};
  for (const auto& c : cases) {
    MediaType chosen;
    ASSERT_EQ(BestVideoFormat(caps, 160, 120, c.fps, &chosen), 0);
    EXPECT_EQ(VideoInterval(chosen), c.interval) << c.fps;
  }
}

AudioCapability AudioCap(uint16_t minC, uint16_t maxC, uint16_t minB, uint16_t maxB, uint32_t minR, uint32_t maxR) {
  AudioCapability c;
  c.type = PcmMediaType(2, 16, 44100);
  c.minChannels = minC;
  c.maxChannels = maxC;
  c.minBits = minB;
  c.maxBits = maxB;
  c.minRate = minR;
  c.maxRate = maxR;
  return c;
}

TEST(BestAudioFormat, FirstCapabilityHoldingTheRequestGetsIt) {
  AudioCapability notPcm = AudioCap(1, 2, 8, 16, 8000, 48000);
  notPcm.type.subtype = 0x55;
  AudioCapability shortBlock = AudioCap(1, 2, 8, 16, 8000, 48000);
  shortBlock.type.format.resize(16);
  const struct Case {
    const char* what;
    std::vector<AudioCapability> caps;
    int expected;
  } cases[] = {
      {"in range", {AudioCap(1, 2, 16, 16, 8000, 48000)}, 0},
      {"bounds are inclusive", {AudioCap(1, 1, 16, 16, 32000, 32000)}, 0},
      {"rate outside", {AudioCap(1, 2, 16, 16, 44100, 48000), AudioCap(1, 2, 8, 16, 8000, 96000)}, 1},
      {"stereo only", {AudioCap(2, 2, 16, 16, 8000, 48000)}, -1},
      {"8-bit only", {AudioCap(1, 2, 8, 8, 8000, 48000)}, -1},
      {"not PCM, then PCM", {notPcm, AudioCap(1, 2, 16, 16, 8000, 48000)}, 1},
      {"format block too short", {shortBlock}, -1},
  };
  for (const Case& c : cases) {
    MediaType chosen;
    EXPECT_EQ(BestAudioFormat(c.caps, 1, 16, 32000, &chosen), c.expected) << c.what;
    if (c.expected < 0) continue;
    WaveFormatEx w;
    ASSERT_TRUE(chosen.FormatAs(w));
    EXPECT_EQ(w.nChannels, 1);
    EXPECT_EQ(w.nSamplesPerSec, 32000u);
    EXPECT_EQ(w.nAvgBytesPerSec, 64000u);
    EXPECT_EQ(w.nBlockAlign, 2);
    EXPECT_EQ(w.wBitsPerSample, 16);
  }
  EXPECT_EQ(AudioBufferBytes(1, 16, 32000), 4096);
}

TEST(DeviceListText, DvInFrontInReverseOrderWebcamsBehindInOrder) {
  DeviceListText list;
  list.Append("A", kTagWebcam);
  list.Prepend("C", kTagDv);
  list.Append("B", kTagWebcam);
  list.Prepend("D", kTagDv);
  EXPECT_EQ(list.Text(), "D##DV_&&_C##DV_&&_A##WEBCAM_&&_B##WEBCAM");
  const auto split = SplitDeviceList(list.Text());
  ASSERT_EQ(split.size(), 4u);
  EXPECT_EQ(split[2], (std::pair<std::string, std::string>{"A", "WEBCAM"}));
}

TEST(DeviceListText, BufferGetsWholeEntriesAndItsTerminator) {
  DeviceListText list;
  list.Append("Microphone one", kTagAudio);  // 21 bytes
  list.Append("Microphone two", kTagAudio);  // 4 + 21 more
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(list.Write(buffer, 47), 1);
  EXPECT_STREQ(buffer, "Microphone one##AUDIO_&&_Microphone two##AUDIO");
  std::memset(buffer, 'x', sizeof buffer);
  // One byte short for the second entry: it is left out, not cut.
  EXPECT_EQ(list.Write(buffer, 46), 1);
  EXPECT_STREQ(buffer, "Microphone one##AUDIO");
  for (int i = 21; i < 46; ++i) EXPECT_EQ(buffer[i], 0) << i;
  EXPECT_EQ(buffer[46], 'x');
  EXPECT_EQ(list.Write(buffer, 21), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(DeviceListText().Write(buffer, 64), 0);
}

TEST(VolumeScale, RoundsToTenthsAndKeepsTheEnds) {
  const uint32_t kMax = 65536;
  const struct {
    uint32_t raw;
    int32_t level;
  } reads[] = {{0, 0}, {kMax / 100, 1}, {kMax / 20 - 1, 1}, {kMax / 20 + 1, 1}, {kMax * 3 / 20 + 1, 2},
               {kMax * 7 / 10, 7}, {kMax, 10}, {kMax * 3 / 2, 10}};
  for (const auto& r : reads) EXPECT_EQ(VolumeScaleOf(r.raw, kMax), r.level) << r.raw;
  EXPECT_EQ(VolumeScaleOf(37, 0), 37);  // a fader without a range reads raw

  const struct {
    int32_t level;
    uint32_t raw;
  } writes[] = {{0, 0}, {5, kMax / 2}, {10, kMax}, {11, kMax}, {-1, kMax}};
  for (const auto& w : writes) EXPECT_EQ(RawVolumeOf(w.level, kMax), w.raw) << w.level;
  EXPECT_EQ(RawVolumeOf(10, 0), 65535u);
  for (int32_t level = 0; level <= 10; ++level) EXPECT_EQ(VolumeScaleOf(RawVolumeOf(level, kMax), kMax), level);
}

TEST(XvidEncoder, FrameRateAsBaseAndIncrement) {
  const struct {
    double fps;
    int32_t base, increment;
  } cases[] = {{15, 15, 1}, {30, 30, 1}, {29.97, 29999, 1001}, {7.5, 7507, 1001}};
  for (const auto& c : cases) {
    int32_t base = 0, inc = 0;
    CXvidEncoder::RateParts(c.fps, base, inc);
    EXPECT_EQ(base, c.base) << c.fps;
    EXPECT_EQ(inc, c.increment) << c.fps;
  }
  // Every packed 4:2:2 layout is two bytes a pixel.
  EXPECT_EQ(CXvidEncoder::Stride(8, 160), 320);
  EXPECT_EQ(CXvidEncoder::Stride(16, 160), 320);
  EXPECT_EQ(CXvidEncoder::Stride(32, 160), 320);
  EXPECT_EQ(CXvidEncoder::Stride(512, 160), 480);
  EXPECT_EQ(CXvidEncoder::Stride(2, 160), 160);
}

TEST(Resize, BilinearMeanOfTheFourNeighbours) {
  // 4 x 2 to 2 x 1: each output sample sits on an even source column.
  const uint8_t src[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  uint8_t dst[2] = {};
  ResizePlane(src, 4, 2, 4, 1, dst, 2, 1, 2, 1);
  EXPECT_EQ(dst[0], 10);
  EXPECT_EQ(dst[1], 30);
  // 2 x 1 to 4 x 1: halfway samples are the rounded mean.
  const uint8_t two[2] = {10, 21};
  uint8_t four[4] = {};
  ResizePlane(two, 2, 1, 2, 1, four, 4, 1, 4, 1);
  EXPECT_EQ(four[0], 10);
  EXPECT_EQ(four[1], 16);  // 15.5 + 0.5
  EXPECT_EQ(four[2], 21);
  EXPECT_EQ(four[3], 21);
}

TEST(Resize, PackedAndPlanarKeepEachSampleInItsPlace) {
  // A flat colour stays that colour in every layout: luma and chroma never
  // mix.
  const struct {
    int32_t cs;
    std::vector<uint8_t> unit;  // bytes of two pixels
  } cases[] = {{8, {50, 100, 50, 200}}, {16, {100, 50, 200, 50}}, {32, {50, 200, 50, 100}}};
  for (const auto& c : cases) {
    std::vector<uint8_t> src(64 * 48 * 2), dst(32 * 24 * 2);
    for (size_t i = 0; i < src.size(); ++i) src[i] = c.unit[i % 4];
    ASSERT_TRUE(ResizePicture(c.cs, src.data(), 64, 48, dst.data(), 32, 24));
    for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst[i], c.unit[i % 4]) << c.cs << " at " << i;
  }
  std::vector<uint8_t> planar(64 * 48 * 3 / 2), out(32 * 24 * 3 / 2);
  std::memset(planar.data(), 50, 64 * 48);
  std::memset(planar.data() + 64 * 48, 100, 32 * 24);
  std::memset(planar.data() + 64 * 48 + 32 * 24, 200, 32 * 24);
  ASSERT_TRUE(ResizePicture(2, planar.data(), 64, 48, out.data(), 32, 24));
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[32 * 24 - 1], 50);
  EXPECT_EQ(out[32 * 24], 100);
  EXPECT_EQ(out[32 * 24 + 16 * 12 - 1], 100);
  EXPECT_EQ(out[32 * 24 + 16 * 12], 200);
  EXPECT_EQ(out.back(), 200);
  EXPECT_FALSE(ResizePicture(513, planar.data(), 64, 48, out.data(), 32, 24));
}

TEST(Resize, BgrComesBottomUpAndLeavesTopDownAtAnySize) {
  // Bottom-up rows: memory row r is picture row 3 - r from the top; its
  // value tells which.
  std::vector<uint8_t> src(4 * 4 * 3);
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 12; ++i) src[r * 12 + i] = static_cast<uint8_t>(10 * (4 - (3 - r)));
  std::vector<uint8_t> same(src.size());
  ASSERT_TRUE(ResizePicture(512, src.data(), 4, 4, same.data(), 4, 4));
  for (int t = 0; t < 4; ++t) EXPECT_EQ(same[t * 12], 10 * (4 - t)) << t;
  // Half size samples picture rows 0 and 2 from the top.
  std::vector<uint8_t> half(2 * 2 * 3);
  ASSERT_TRUE(ResizePicture(512, src.data(), 4, 4, half.data(), 2, 2));
  EXPECT_EQ(half[0], 40);
  EXPECT_EQ(half[6], 20);
}

}  // namespace
