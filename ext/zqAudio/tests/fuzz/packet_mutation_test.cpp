// Damaged AUDIO payloads (flipped bytes, cut or lengthened packets, random
// bytes) through the block decoder: each one decodes to a whole block or is
// refused, and the decoder keeps working.
#include <gtest/gtest.h>

#include <vector>

#include "ext/zqAudio/opus_packet.h"
#include "ext/zqAudio/zqAudio.h"
#include "speech_signal.h"

namespace {

TEST(ZqAudioPackets, MutatedPacketsDecodeOrAreRefused) {
  const auto pcm = zqaudio_test::SpeechLike(zqaudio::kBlockSamples * 8, 9);
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t bitrate : {32000, 96000}) {
    zqaudio::BlockEncoder enc;
    zqaudio::BlockEncoder::Options o;
    o.bitrate = bitrate;
    ASSERT_TRUE(enc.Init(o, nullptr));
    for (int b = 0; b < 8; ++b) {
      std::vector<uint8_t> p(zqaudio::kBlockBytes);
      const int32_t n = enc.Encode(pcm.data() + b * zqaudio::kBlockSamples, p.data(), zqaudio::kBlockBytes);
      ASSERT_GT(n, 0);
      p.resize(n);
      seeds.push_back(std::move(p));
    }
  }
  zqaudio_test::Lcg rnd(1234);
  auto pick = [&](size_t n) { return static_cast<size_t>((rnd.Next() + 1) / 2 * n) % n; };
  zqaudio::BlockDecoder dec;
  std::vector<int16_t> out(zqaudio::kBlockSamples);
  int decoded = 0, refused = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> p = seeds[pick(seeds.size())];
    switch (round % 4) {
      case 0:
        for (int k = 0; k < 1 + static_cast<int>(pick(4)); ++k) p[pick(p.size())] ^= static_cast<uint8_t>(1 + pick(255));
        break;
      case 1:
        p.resize(pick(p.size()));
        break;
      case 2:
        for (int k = 0; k < 1 + static_cast<int>(pick(300)); ++k) p.push_back(static_cast<uint8_t>(pick(256)));
        break;
      default:
        p.resize(pick(600));
        for (auto& b : p) b = static_cast<uint8_t>(pick(256));
        if (!p.empty()) p[0] = 0x12;  // our framing, so that the frames get parsed
        if (p.size() > 1) p[1] = 4;
    }
    const int32_t n = dec.Decode(p, out.data());
    if (n == zqaudio::kBlockBytes)
      ++decoded;
    else if (n < 0)
      ++refused;
    else
      ADD_FAILURE() << "decoded to " << n << " bytes";
  }
  EXPECT_GT(decoded, 1000);
  EXPECT_GT(refused, 1000);
  EXPECT_EQ(dec.Decode(seeds[0], out.data()), zqaudio::kBlockBytes);
}

}  // namespace
