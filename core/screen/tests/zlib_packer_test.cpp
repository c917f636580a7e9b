// The screen's zlib packing gives compress2's bytes, whatever came before
// in the same packer, and the SIMD check value zlib's.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/screen/adler32.h"
#include "core/screen/zlib_packer.h"

namespace screen {
namespace {

// Blocks as the screen makes them, and the worst cases of the sums.
std::vector<uint8_t> Block(const std::string& kind, size_t n, uint32_t seed) {
  std::vector<uint8_t> b(n);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < n; ++i) {
    if (kind == "noise") b[i] = static_cast<uint8_t>(rng());
    else if (kind == "ones") b[i] = 0xFF;
    else if (kind == "zeros") b[i] = 0;
    else if (kind == "checker") b[i] = ((i / 4) ^ (i / 1600)) & 8 ? 0xE0 : 0xC0;  // 400-pixel rows
    else b[i] = i % 4 == 3 ? 0 : (rng() % 50 == 0 ? 0x20 : 0xF8);          // text on white
  }
  return b;
}

std::vector<uint8_t> Compress2(const std::vector<uint8_t>& in, size_t capacity, int level, int& rc) {
  std::vector<uint8_t> out(capacity);
  uLongf len = static_cast<uLongf>(capacity);
  rc = compress2(out.data(), &len, in.data(), static_cast<uLong>(in.size()), level);
  out.resize(rc == Z_OK ? len : 0);
  return out;
}

TEST(ZlibPacker, GivesCompress2sBytesForEveryKindSizeAndLevelInOnePacker) {
  ZlibPacker packer;  // one packer for all: what a block leaves must not show in the next
  int cases = 0;
  for (const char* kind : {"noise", "ones", "zeros", "checker", "text"}) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{31}, size_t{258}, size_t{5553}, size_t{65536 + 7},
                     size_t{490000}, size_t{40000}, size_t{3}}) {
      for (int level : {1, 3, 6, 9}) {
        const std::vector<uint8_t> in = Block(kind, n, static_cast<uint32_t>(n + level));
        const size_t capacity = compressBound(static_cast<uLong>(n));
        int rc = 0;
        const std::vector<uint8_t> want = Compress2(in, capacity, level, rc);
        ASSERT_EQ(rc, Z_OK);
        std::vector<uint8_t> got(capacity);
        const size_t len = packer.Pack(in.data(), n, got.data(), capacity, level);
        got.resize(len);
        ASSERT_EQ(got, want) << kind << " " << n << " bytes, level " << level;
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 5 * 9 * 4);
}

TEST(ZlibPacker, FitsExactlyWhereCompress2FitsAndNowhereTighter) {
  ZlibPacker packer;
  for (const char* kind : {"noise", "text", "checker"}) {
    const std::vector<uint8_t> in = Block(kind, 300000, 7);
    int rc = 0;
    const size_t exact = Compress2(in, compressBound(300000), 3, rc).size();
    ASSERT_EQ(rc, Z_OK);
    std::vector<uint8_t> out(exact);
    EXPECT_EQ(packer.Pack(in.data(), in.size(), out.data(), exact, 3), exact) << kind;
    for (size_t tight : {exact - 1, exact - 4, exact / 7, size_t{5}}) {
      Compress2(in, tight, 3, rc);
      EXPECT_NE(rc, Z_OK) << kind;
      EXPECT_EQ(packer.Pack(in.data(), in.size(), out.data(), tight, 3), 0u) << kind << " in " << tight;
    }
    // A failed block leaves nothing behind for the next.
    EXPECT_EQ(packer.Pack(in.data(), in.size(), out.data(), exact, 3), exact) << kind;
  }
}

TEST(ZlibPacker, RefusesLevelsZlibDoesNotHave) {
  ZlibPacker packer;
  const std::vector<uint8_t> in = Block("text", 1000, 1);
  std::vector<uint8_t> out(2000);
  EXPECT_EQ(packer.Pack(in.data(), in.size(), out.data(), out.size(), 10), 0u);
  EXPECT_EQ(packer.Pack(in.data(), in.size(), out.data(), out.size(), -1), 0u);
}

TEST(Adler32, MatchesZlibAtEveryLengthAlignmentAndStart) {
  const std::vector<uint8_t> ones = Block("ones", 70000, 0), noise = Block("noise", 70000, 3);
  const std::vector<uint32_t> starts = {1, 0xFFF0FFF0, 0x12345678 % 65521 | (40000u << 16)};
  for (const auto* data : {&ones, &noise}) {
    for (size_t offset = 0; offset < 16; offset += 5) {
      for (size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{31}, size_t{32}, size_t{33},
                       size_t{5551}, size_t{5552}, size_t{5553}, size_t{5536}, size_t{11104},
                       size_t{11105}, size_t{69000}}) {
        for (uint32_t start : starts) {
          const uint32_t want = static_cast<uint32_t>(
              adler32(start, data->data() + offset, static_cast<uInt>(n)));
          EXPECT_EQ(Adler32(start, data->data() + offset, n), want) << n << " at +" << offset;
          EXPECT_EQ(Adler32Plain(start, data->data() + offset, n), want) << n << " at +" << offset;
        }
      }
    }
  }
}

}  // namespace
}  // namespace screen
