#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ext/zqAudio/opus_packet.h"
#include "ext/zqAudio/zqAudio.h"
#include "ext/zqAudio/zqaudio_binding.h"
#include "plat/base/dynlib.h"
#include "speech_signal.h"

namespace {

using zqaudio::kBlockBytes;
using zqaudio::kBlockSamples;

using ZqAudioLib = zqaudio::ZqAudioBinding;

// Encodes pcm block by block with the library; one packet per block.
std::vector<std::vector<uint8_t>> EncodeAll(ZqAudioLib& z, const std::vector<int16_t>& pcm,
                                            int32_t bitrate) {
  std::vector<std::vector<uint8_t>> packets;
  EXPECT_EQ(z.init(1, 32000, 16, bitrate, 10, 64), 0);
  for (size_t at = 0; at + kBlockSamples <= pcm.size(); at += kBlockSamples) {
    std::vector<uint8_t> out(kBlockBytes);
    const int32_t n = z.encode(pcm.data() + at, out.data(), kBlockBytes);
    EXPECT_GT(n, 0);
    if (n <= 0) break;
    out.resize(n);
    packets.push_back(std::move(out));
  }
  z.destroy();
  return packets;
}

TEST(ZqAudio, EveryPacketDecodesOnAFreshDecoderToOneBlock) {
  ZqAudioLib z;
  ASSERT_TRUE(z.Load()) << z.lib.LastError();
  std::vector<int16_t> pcm = zqaudio_test::SpeechLike(kBlockSamples * 20);
  // Silence, full-scale square wave and noise: the extremes of a recording.
  std::vector<int16_t> tail(kBlockSamples * 6, 0);
  zqaudio_test::Lcg rnd(3);
  for (int i = kBlockSamples * 2; i < kBlockSamples * 4; ++i) tail[i] = (i / 40) % 2 ? 32767 : -32768;
  for (int i = kBlockSamples * 4; i < kBlockSamples * 6; ++i) tail[i] = static_cast<int16_t>(rnd.Next() * 32767);
  pcm.insert(pcm.end(), tail.begin(), tail.end());

  for (int32_t bitrate : {32000, 48000, 64000, 96000}) {
    auto packets = EncodeAll(z, pcm, bitrate);
    ASSERT_EQ(packets.size(), pcm.size() / kBlockSamples);
    for (const auto& p : packets) {
      void* dec = nullptr;
      ASSERT_EQ(z.initDec(1, 32000, 16, bitrate, &dec), 0);
      std::vector<int16_t> out(8192);
      EXPECT_EQ(z.decode(p.data(), static_cast<int32_t>(p.size()), out.data(), dec), kBlockBytes);
      EXPECT_EQ(z.decError(dec), 0);
      z.destroyDec(dec);
    }
  }
}

TEST(ZqAudio, SplicedPacketsOfTwoRecordingsDecode) {
  ZqAudioLib z;
  ASSERT_TRUE(z.Load());
  auto a = EncodeAll(z, zqaudio_test::SpeechLike(kBlockSamples * 10, 1), 32000);
  auto b = EncodeAll(z, zqaudio_test::SpeechLike(kBlockSamples * 10, 2), 96000);
  void* dec = nullptr;
  ASSERT_EQ(z.initDec(1, 32000, 16, 32000, &dec), 0);
  std::vector<int16_t> out(kBlockSamples);
  for (int i = 0; i < 10; ++i) {
    const auto& p = (i % 3 == 0) ? b[i] : a[i];
    EXPECT_EQ(z.decode(p.data(), static_cast<int32_t>(p.size()), out.data(), dec), kBlockBytes) << i;
  }
  z.destroyDec(dec);
}

TEST(ZqAudio, DamagedPacketsAreRefused) {
  ZqAudioLib z;
  ASSERT_TRUE(z.Load());
  auto packets = EncodeAll(z, zqaudio_test::SpeechLike(kBlockSamples * 2), 32000);
  ASSERT_FALSE(packets.empty());
  const std::vector<uint8_t> good = packets[1];
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"one byte", {good[0]}});
  cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  auto extra = good;
  extra.push_back(0);
  cases.push_back({"trailing byte", extra});
  auto version = good;
  version[0] = static_cast<uint8_t>((2 << 4) | (version[0] & 0x0F));
  cases.push_back({"unknown version", version});
  auto count = good;
  count[1] = static_cast<uint8_t>(count[1] + 1);
  cases.push_back({"frame count", count});
  auto size = good;
  size[0] = static_cast<uint8_t>((size[0] & 0xF0) | 3);  // 1024-sample frames
  cases.push_back({"frame size", size});
  cases.push_back({"length escape past the end", {0x12, 0x04, 0xFF, 0x10}});

  void* dec = nullptr;
  ASSERT_EQ(z.initDec(1, 32000, 16, 32000, &dec), 0);
  std::vector<int16_t> out(kBlockSamples);
  for (const auto& c : cases) {
    EXPECT_LT(z.decode(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), out.data(), dec), 0) << c.what;
    EXPECT_EQ(z.decError(dec), zqaudio::kBadPacket) << c.what;
  }
  // The decoder still works after refusing them.
  EXPECT_EQ(z.decode(good.data(), static_cast<int32_t>(good.size()), out.data(), dec), kBlockBytes);
  EXPECT_LT(z.decode(nullptr, 10, out.data(), dec), 0);
  EXPECT_LT(z.decode(good.data(), static_cast<int32_t>(good.size()), out.data(), nullptr), 0);
  z.destroyDec(dec);
}

TEST(ZqAudio, EncoderChecksItsArguments) {
  ZqAudioLib z;
  ASSERT_TRUE(z.Load());
  std::vector<int16_t> pcm(kBlockSamples, 0);
  std::vector<uint8_t> out(kBlockBytes);
  z.destroy();
  EXPECT_LT(z.encode(pcm.data(), out.data(), kBlockBytes), 1);
  EXPECT_EQ(z.encError(), zqaudio::kNotInitialised);
  struct Case {
    int32_t channels, rate, bits, bitrate, complexity, frameMs;
  };
  for (const Case& c : {Case{2, 32000, 16, 32000, 10, 64}, Case{1, 48000, 16, 32000, 10, 64},
                        Case{1, 32000, 8, 32000, 10, 64}, Case{1, 32000, 16, 32000, 10, 20},
                        Case{1, 32000, 16, 1000, 10, 64}, Case{1, 32000, 16, 32000, 11, 64}}) {
    EXPECT_LT(z.init(c.channels, c.rate, c.bits, c.bitrate, c.complexity, c.frameMs), 0);
  }
  ASSERT_EQ(z.init(1, 32000, 16, 32000, 10, 64), 0);
  EXPECT_LT(z.encode(pcm.data(), out.data(), 2048), 1);
  EXPECT_GT(z.encode(pcm.data(), out.data(), kBlockBytes), 0);
  z.destroy();
  void* dec = reinterpret_cast<void*>(1);
  EXPECT_LT(z.initDec(1, 44100, 16, 32000, &dec), 0);
  EXPECT_EQ(dec, nullptr);
}

// Codec delay and quality on the speech-like signal, for both frame sizes
// that custom mode accepts.  The thresholds guard against a broken setup;
// the printed figures are the measurement.
TEST(ZqAudio, QualityAfterAligningTheDelay) {
  const std::vector<int16_t> src = zqaudio_test::SpeechLike(kBlockSamples * 80, 11);
  struct Result {
    int frame;
    int32_t bitrate;
    zqaudio_test::Alignment a;
    double kbps;
  };
  std::vector<Result> results;
  for (int frame : {256, 512}) {
    for (int32_t bitrate : {32000, 48000, 64000, 96000}) {
      zqaudio::BlockEncoder enc;
      zqaudio::BlockEncoder::Options o;
      o.frameSamples = frame;
      o.bitrate = bitrate;
      ASSERT_TRUE(enc.Init(o, nullptr));
      zqaudio::BlockDecoder dec;
      std::vector<int16_t> out(src.size());
      std::vector<uint8_t> packet(kBlockBytes);
      size_t bytes = 0;
      for (size_t at = 0; at < src.size(); at += kBlockSamples) {
        const int32_t n = enc.Encode(src.data() + at, packet.data(), kBlockBytes);
        ASSERT_GT(n, 0);
        bytes += n;
        ASSERT_EQ(dec.Decode(std::span(packet.data(), n), out.data() + at), kBlockBytes);
      }
      const double seconds = static_cast<double>(src.size()) / 32000;
      results.push_back({frame, bitrate, zqaudio_test::Align(src, out), bytes * 8 / seconds / 1000});
    }
  }
  for (const auto& r : results) {
    std::printf("frame %d  %2d kbps: delay %d samples, SNR %.1f dB, packets %.1f kbit/s\n", r.frame,
                r.bitrate / 1000, r.a.delay, r.a.snrDb, r.kbps);
    // The framing costs at most a few hundred bit/s over the codec's rate.
    EXPECT_LT(r.kbps, r.bitrate / 1000.0 + 1.5);
  }
  // Floors of the 512-sample frames the library uses, well below what it
  // measures, and the reasons for that choice: higher bitrates are better,
  // and 512 beats 256 at every bitrate.
  const double floorDb[4] = {2.0, 5.0, 7.5, 10.0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_GT(results[4 + i].a.snrDb, floorDb[i]) << results[4 + i].bitrate;
    EXPECT_GE(results[4 + i].a.snrDb, results[i].a.snrDb) << results[i].bitrate;
    if (i > 0) {
      EXPECT_GT(results[4 + i].a.snrDb, results[4 + i - 1].a.snrDb);
    }
  }
}

}  // namespace
