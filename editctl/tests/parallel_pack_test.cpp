// The rebuilt start's packing: what it packs unpacks to the picture, and a
// small picture is packed byte for byte as compress2 packs it.
#include "editctl/parallel_pack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// A screen-like picture: flat areas, a gradient and some noise.
std::vector<uint8_t> Picture(size_t n, unsigned seed) {
  std::vector<uint8_t> p(n);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < n; ++i) {
    const size_t row = i / 5760;
    p[i] = row % 97 < 40 ? 0xEE : row % 97 < 70 ? static_cast<uint8_t>(i / 3) : static_cast<uint8_t>(rng());
  }
  return p;
}

TEST(PackLevel9, UnpacksToThePictureAtEverySize) {
  // Below two parts, across a part's end, several parts with a short last one.
  for (const size_t n : {size_t{0}, size_t{1}, size_t{5760 * 100}, (size_t{2} << 20) - 1, size_t{2} << 20,
                         (size_t{2} << 20) + 1, size_t{1920} * 1080 * 3}) {
    const std::vector<uint8_t> in = Picture(n, static_cast<unsigned>(n));
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(n)) + 64);
    size_t packed = 0;
    ASSERT_TRUE(editctl::PackLevel9(in.data(), n, out.data(), out.size(), packed)) << n;
    std::vector<uint8_t> back(n + 1);
    uLongf len = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(back.data(), &len, out.data(), static_cast<uLong>(packed)), Z_OK) << n;
    ASSERT_EQ(len, n);
    back.resize(n);
    EXPECT_TRUE(back == in) << n;
    if (n < (size_t{2} << 20)) {
      std::vector<uint8_t> serial(out.size());
      uLongf s = static_cast<uLongf>(serial.size());
      ASSERT_EQ(compress2(serial.data(), &s, in.data(), static_cast<uLong>(n), 9), Z_OK);
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + packed, serial.begin(), serial.begin() + s) && s == packed) << n;
    }
  }
}

TEST(PackLevel9, ARoomTooSmallFails) {
  const std::vector<uint8_t> in = Picture(size_t{3} << 20, 7);
  for (const size_t room : {size_t{0}, size_t{1000}}) {
    std::vector<uint8_t> out(room + 1);
    size_t packed = 0;
    EXPECT_FALSE(editctl::PackLevel9(in.data(), in.size(), out.data(), room, packed)) << room;
  }
}

}  // namespace
