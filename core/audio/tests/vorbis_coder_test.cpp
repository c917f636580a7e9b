#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "audio_test_support.h"
#include "core/audio/vorbis_coder.h"
#include "core/format/media_format.h"
#include "ext/zqAudio/zqAudio.h"
#include "ext/zqAudio/zqaudio_binding.h"

namespace {

using audiotest::Block;
using audiotest::SampleAt;

struct Record {
  uint8_t tag;
  uint32_t length, timeMs;
  std::vector<uint8_t> payload;
};

std::vector<Record> Drain(VorbisCOder& c) {
  std::vector<Record> out;
  uint8_t* item = nullptr;
  while (size_t n = c.stream()->Peek(&item, 9)) {
    Record r;
    r.tag = item[0];
    std::memcpy(&r.length, item + 1, 4);
    std::memcpy(&r.timeMs, item + 5, 4);
    r.payload.assign(item + 9, item + n);
    out.push_back(std::move(r));
    c.stream()->Consume(item, n);
  }
  return out;
}

class FakeCodec : public ::testing::Test {
 protected:
  void SetUp() override {
    VorbisCOder::SetLibraryName("libzqAudioFake.so");
    SetErrorCode(0);
  }
  void TearDown() override { VorbisCOder::SetLibraryName(nullptr); }
  CSyncBuffer mic{4096, 1600}, sys{4096, 1600};
};

TEST_F(FakeCodec, MixesSystemSoundWithSaturation) {
  ASSERT_EQ(mic.InitInstance(), 1);
  ASSERT_EQ(sys.InitInstance(), 1);
  VorbisCOder c;
  ASSERT_TRUE(c.Init(32000, 32, 1, &mic));
  struct Case {
    int16_t mic, sys, mixed;
  };
  const Case cases[] = {{30000, 10000, 32767}, {-30000, -10000, -32768}, {100, -50, 50}, {0, 0, 0}};
  for (const Case& k : cases) {
    mic.Write(Block(k.mic).data(), 4096);
    sys.Write(Block(k.sys).data(), 4096);
  }
  uint32_t t = 640;
  EXPECT_EQ(c.Encode(mic, t, &sys), 4);
  EXPECT_EQ(t, 640u + 4 * 64);
  const auto recs = Drain(c);
  ASSERT_EQ(recs.size(), 4u);
  for (size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i].tag, AUDIO);
    EXPECT_EQ(recs[i].length, 4096u + 9);
    EXPECT_EQ(recs[i].timeMs, 640u + 64 * i);
    EXPECT_EQ(SampleAt(recs[i].payload, 0), cases[i].mixed);
    EXPECT_EQ(SampleAt(recs[i].payload, 2047), cases[i].mixed);
  }
}

TEST_F(FakeCodec, DrySystemRingHoldsBackEncoding) {
  ASSERT_EQ(mic.InitInstance(), 1);
  ASSERT_EQ(sys.InitInstance(), 1);
  VorbisCOder c;
  ASSERT_TRUE(c.Init(32000, 48, 1, &mic));
  for (int i = 0; i < 3; ++i) mic.Write(Block(1).data(), 4096);
  sys.Write(Block(1).data(), 4096);
  uint32_t t = 0;
  EXPECT_EQ(c.Encode(mic, t, &sys), 1);
  EXPECT_EQ(mic.ReadableBytes(), 2u * 4096);
  EXPECT_EQ(c.Encode(mic, t, &sys), 0);
  sys.Write(Block(1).data(), 4096);
  EXPECT_EQ(c.Encode(mic, t, &sys), 1);
  // Without a system ring the rest goes at once.
  EXPECT_EQ(c.Encode(mic, t, nullptr), 1);
  EXPECT_EQ(t, 3u * 64);
}

TEST_F(FakeCodec, FailedBlockBecomesAGapAndTheClockGoesOn) {
  ASSERT_EQ(mic.InitInstance(), 1);
  VorbisCOder c;
  ASSERT_TRUE(c.Init(32000, 32, 1, &mic));
  mic.Write(Block(5).data(), 4096);
  mic.Write(Block(0x7777).data(), 4096);
  mic.Write(Block(6).data(), 4096);
  uint32_t t = 0;
  EXPECT_EQ(c.Encode(mic, t, nullptr), 3);
  EXPECT_EQ(c.faults().Take(), ENCODER_SOUND_ENCODE);
  EXPECT_EQ(RecorderErrorCode(), 0) << "the coder's owner raises it";
  const auto recs = Drain(c);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[1].timeMs, 64u);
  EXPECT_EQ(recs[1].length, 9u + sizeof zqaudio::kGapPacket);
  EXPECT_EQ(recs[2].timeMs, 128u);
}

TEST_F(FakeCodec, MissingLibraryOrEntryMeansNoEncoder) {
  ASSERT_EQ(mic.InitInstance(), 1);
  struct Case {
    const char* lib;
    plat::BindStatus status;
  };
  for (const Case& k : {Case{"libzqAudioNowhere.so", plat::BindStatus::Missing},
                        Case{"libzqAudioNoEntry.so", plat::BindStatus::EntryError}}) {
    VorbisCOder::SetLibraryName(k.lib);
    VorbisCOder c;
    EXPECT_FALSE(c.Init(32000, 32, 1, &mic)) << k.lib;
    EXPECT_EQ(c.status(), k.status) << k.lib;
    mic.Write(Block(1).data(), 4096);
    uint32_t t = 0;
    EXPECT_EQ(c.Encode(mic, t, nullptr), 0);
    EXPECT_EQ(t, 0u);
  }
}

// The real component: every record's packet decodes on a fresh decoder.
TEST(VorbisCOderReal, RecordsDecodeToWholeBlocks) {
  VorbisCOder::SetLibraryName(nullptr);
  CSyncBuffer mic(4096, 1600);
  ASSERT_EQ(mic.InitInstance(), 1);
  VorbisCOder c;
  ASSERT_TRUE(c.Init(32000, 96, 1, &mic));
  for (int i = 0; i < 8; ++i) {
    std::vector<uint8_t> b(4096);
    for (int s = 0; s < 2048; ++s) {
      const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * (i * 2048 + s) / 32000.0));
      std::memcpy(&b[2 * s], &v, 2);
    }
    mic.Write(b.data(), 4096);
  }
  uint32_t t = 0;
  ASSERT_EQ(c.Encode(mic, t, nullptr), 8);
  zqaudio::ZqAudioBinding codec;
  ASSERT_TRUE(codec.Load());
  auto [init, decode, destroy] = std::tuple(codec.initDec, codec.decode, codec.destroyDec);
  for (const Record& r : Drain(c)) {
    void* h = nullptr;
    ASSERT_EQ(init(1, 32000, 16, 96000, &h), 0);
    std::vector<int16_t> pcm(8192);
    EXPECT_EQ(decode(r.payload.data(), static_cast<int32_t>(r.length - 9), pcm.data(), h), 4096);
    destroy(h);
  }
  // The gap packet is a whole block too.
  void* h = nullptr;
  ASSERT_EQ(init(1, 32000, 16, 32000, &h), 0);
  std::vector<int16_t> pcm(2048, 1);
  EXPECT_EQ(decode(zqaudio::kGapPacket, sizeof zqaudio::kGapPacket, pcm.data(), h), 4096);
  destroy(h);
}

}  // namespace
