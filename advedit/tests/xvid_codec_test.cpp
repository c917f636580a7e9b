// The Xvid decoder wrapper against streams of the core's encoder and of ffmpeg,
// and genVideo's records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "advedit/gen_video.h"
#include "core/devices/xvid_decoder.h"
#include "core/devices/capture_formats.h"
#include "core/devices/xvid_encoder.h"
#include "temp_dir.h"

namespace {

using namespace advedit;

// A picture with a gradient that moves with n, so that P pictures differ.
std::vector<uint8_t> I420(int w, int h, int n) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3 / 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x + y + 4 * n) & 0xFF);
  for (size_t i = static_cast<size_t>(w) * h; i < p.size(); ++i) p[i] = 128;
  return p;
}

double MeanAbsDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  double s = 0;
  for (size_t i = 0; i < n; ++i) s += std::abs(int{a[i]} - int{b[i]});
  return s / static_cast<double>(n);
}

TEST(XvidCodec, EncodedCameraPicturesDecodeBackCloseToTheSource) {
  const int w = 160, h = 120;
  CXvidEncoder enc(w, h, 10.0, 96000, 7999999, csp::kI420);
  ASSERT_EQ(enc.Initialize(), 1);
  CXvidDecoder dec;
  ASSERT_EQ(dec.Initialize(), 1);
  std::vector<uint8_t> bits(1 << 20), out(w * h * 3 / 2);
  for (int n = 0; n < 5; ++n) {
    auto pic = I420(w, h, n);
    bool key = false;
    const int len = enc.Encode(pic.data(), bits.data(), static_cast<int32_t>(bits.size()), n == 3, &key);
    ASSERT_GT(len, 0);
    EXPECT_EQ(key, n == 0 || n == 3) << n;
    // The caller repeats on the rest while no picture has come out.
    int at = 0;
    XvidDecodeStats st;
    do {
      const int used = dec.Decode(bits.data() + at, len - at, out.data(), out.size(), &st);
      ASSERT_GT(used, 0);
      at += used;
    } while (st.type <= 0 && len - at > 1);
    ASSERT_GT(st.type, 0);
    EXPECT_EQ(dec.width(), w);
    EXPECT_EQ(dec.height(), h);
    EXPECT_LT(MeanAbsDiff(out.data(), pic.data(), static_cast<size_t>(w) * h), 6.0) << n;
  }
}

TEST(XvidCodec, EveryForcedKeyPictureStartsADecodableStream) {
  // A split piece's camera stream begins at a re-coded key picture: a fresh
  // decoder must read it without what came before.
  const int w = 240, h = 180;
  CXvidEncoder enc(w, h, 10.0, 192000, 7999999, csp::kI420);
  ASSERT_EQ(enc.Initialize(), 1);
  std::vector<uint8_t> bits(1 << 20), out(w * h * 3 / 2);
  for (int n = 0; n < 4; ++n) {
    auto pic = I420(w, h, n);
    bool key;
    ASSERT_GT(enc.Encode(pic.data(), bits.data(), static_cast<int32_t>(bits.size()), false, &key), 0);
  }
  auto pic = I420(w, h, 9);
  RecordHead head{};
  const int32_t rec = genVideo(enc, bits.data(), bits.size(), pic.data(), true, &head);
  ASSERT_GT(rec, 9);
  EXPECT_EQ(head.tag, VIDEO);
  EXPECT_EQ(+head.length, static_cast<uint32_t>(rec));
  CXvidDecoder fresh;
  ASSERT_EQ(fresh.Initialize(), 1);
  int at = 0;
  const int len = rec - 9;
  XvidDecodeStats st;
  do {
    const int used = fresh.Decode(bits.data() + at, len - at, out.data(), out.size(), &st);
    ASSERT_GT(used, 0);
    at += used;
  } while (st.type <= 0 && len - at > 1);
  EXPECT_GT(st.type, 0);
  EXPECT_LT(MeanAbsDiff(out.data(), pic.data(), static_cast<size_t>(w) * h), 6.0);

  const int32_t next = genVideo(enc, bits.data(), bits.size(), I420(w, h, 10).data(), false, &head);
  ASSERT_GT(next, 9);
  EXPECT_EQ(head.tag, VIDEX);
}

// Raw MPEG-4 elementary stream from ffmpeg's own encoder.
std::string FfmpegStream(const testsupport::TempDir& dir, int w, int h, int frames) {
  const std::string out = dir.File("clip.m4v");
  const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + std::to_string(w) + "x" +
                          std::to_string(h) + ":rate=10 -frames:v " + std::to_string(frames) +
                          " -c:v mpeg4 -f m4v '" + out + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  return dir.Read("clip.m4v");
}

TEST(XvidCodec, BgrDecodingOfAForeignStreamAndItsLimits) {
  testsupport::TempDir dir;
  const int w = 64, h = 48;
  const std::string s = FfmpegStream(dir, w, h, 3);
  ASSERT_FALSE(s.empty());
  const auto* bits = reinterpret_cast<const uint8_t*>(s.data());
  const int len = static_cast<int>(s.size());

  CXvidDecoder dec;
  ASSERT_EQ(dec.Initialize(), 1);
  std::vector<uint8_t> down(w * h * 3), up(w * h * 3), tmp(w * h * 3);
  ASSERT_EQ(dec.DecodeBgr(bits, len, down.data(), down.size()), w * h * 3);
  CXvidDecoder dec2;
  ASSERT_EQ(dec2.Initialize(), 1);
  ASSERT_EQ(dec2.DecodeBgr(bits, len, up.data(), up.size(), tmp.data()), w * h * 3);
  // With a separate buffer the rows come out in reverse order.
  const size_t row = w * 3;
  for (int y = 0; y < h; ++y)
    EXPECT_EQ(0, std::memcmp(down.data() + row * y, up.data() + row * (h - 1 - y), row)) << y;

  // A picture larger than the buffer is not written, nor reported.
  CXvidDecoder small;
  ASSERT_EQ(small.Initialize(), 1);
  std::vector<uint8_t> guard(w * h * 3, 0xAB);
  EXPECT_EQ(small.DecodeBgr(bits, len, guard.data(), w * h), 0);
  for (uint8_t b : guard) ASSERT_EQ(b, 0xAB);

  // The stream cut short in the middle of the first picture yields nothing.
  CXvidDecoder cut;
  ASSERT_EQ(cut.Initialize(), 1);
  EXPECT_EQ(cut.DecodeBgr(bits, 40, down.data(), down.size()), 0);

  // Destroy twice, or before Initialize, is harmless.
  CXvidDecoder never;
  never.Destroy();
  dec.Destroy();
  dec.Destroy();
  EXPECT_FALSE(dec.ready());
  EXPECT_EQ(dec.DecodeBgr(bits, len, down.data(), down.size()), 0);
}

}  // namespace
