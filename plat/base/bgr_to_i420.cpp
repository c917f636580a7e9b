#include "plat/base/bgr_to_i420.h"

#include "plat/base/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BGR_TO_I420_SSSE3 1
#endif

namespace plat {
namespace {

// Luma of pixels [from, width) of one row.
void LumaTail(const uint8_t* s, uint8_t* y, int from, int width) {
  for (int c = from; c < width; ++c) {
    const int b = s[c * 3], g = s[c * 3 + 1], r = s[c * 3 + 2];
    y[c] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
  }
}

// Chroma samples [from, width / 2) of a row pair; each the mean of its 2 x 2 block.
void ChromaTail(const uint8_t* s0, const uint8_t* s1, uint8_t* uo, uint8_t* vo, int from, int width) {
  for (int c = from; c < width / 2; ++c) {
    const uint8_t* a = s0 + c * 6;
    const uint8_t* b = s1 + c * 6;
    const int sb = (a[0] + a[3] + b[0] + b[3] + 2) >> 2;
    const int sg = (a[1] + a[4] + b[1] + b[4] + 2) >> 2;
    const int sr = (a[2] + a[5] + b[2] + b[5] + 2) >> 2;
    uo[c] = static_cast<uint8_t>(((-38 * sr - 74 * sg + 112 * sb + 128) >> 8) + 128);
    vo[c] = static_cast<uint8_t>(((112 * sr - 94 * sg - 18 * sb + 128) >> 8) + 128);
  }
}

#ifdef BGR_TO_I420_SSSE3
// Sixteen pixels at a time, with the same integer arithmetic as the tails:
// luma sums stay below 2^16 and chroma sums within int16, so 16-bit lanes
// give bit-identical results.
struct Planes16 {
  __m128i b[2], g[2], r[2];  // pixels 0-7 and 8-15, one per 16-bit lane
};

// Eight pixels (24 bytes) into 16-bit B, G and R lanes: pixels 0-3 from the
// first 16 bytes, 4-7 from the 16 bytes at offset 8, so nothing past the
// 24 bytes is read.
__attribute__((target("ssse3"))) inline void Split8(const uint8_t* s, __m128i& b, __m128i& g, __m128i& r) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
  const char z = static_cast<char>(0x80);
  b = _mm_or_si128(_mm_shuffle_epi8(lo, _mm_setr_epi8(0, z, 3, z, 6, z, 9, z, z, z, z, z, z, z, z, z)),
                   _mm_shuffle_epi8(hi, _mm_setr_epi8(z, z, z, z, z, z, z, z, 4, z, 7, z, 10, z, 13, z)));
  g = _mm_or_si128(_mm_shuffle_epi8(lo, _mm_setr_epi8(1, z, 4, z, 7, z, 10, z, z, z, z, z, z, z, z, z)),
                   _mm_shuffle_epi8(hi, _mm_setr_epi8(z, z, z, z, z, z, z, z, 5, z, 8, z, 11, z, 14, z)));
  r = _mm_or_si128(_mm_shuffle_epi8(lo, _mm_setr_epi8(2, z, 5, z, 8, z, 11, z, z, z, z, z, z, z, z, z)),
                   _mm_shuffle_epi8(hi, _mm_setr_epi8(z, z, z, z, z, z, z, z, 6, z, 9, z, 12, z, 15, z)));
}

__attribute__((target("ssse3"))) inline Planes16 Split16(const uint8_t* s) {
  Planes16 p;
  Split8(s, p.b[0], p.g[0], p.r[0]);
  Split8(s + 24, p.b[1], p.g[1], p.r[1]);
  return p;
}

__attribute__((target("ssse3"))) inline __m128i Luma8(__m128i b, __m128i g, __m128i r) {
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(66)), _mm_mullo_epi16(g, _mm_set1_epi16(129)));
  sum = _mm_add_epi16(sum, _mm_mullo_epi16(b, _mm_set1_epi16(25)));
  sum = _mm_add_epi16(sum, _mm_set1_epi16(128));
  return _mm_add_epi16(_mm_srli_epi16(sum, 8), _mm_set1_epi16(16));
}

__attribute__((target("ssse3"))) inline void StoreLuma16(const Planes16& p, uint8_t* y) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(y),
                   _mm_packus_epi16(Luma8(p.b[0], p.g[0], p.r[0]), Luma8(p.b[1], p.g[1], p.r[1])));
}

// The rounded means of the 2 x 2 blocks of sixteen pixels of two rows.
__attribute__((target("ssse3"))) inline __m128i Mean2x2(const __m128i* top, const __m128i* bottom) {
  const __m128i sums = _mm_hadd_epi16(_mm_add_epi16(top[0], bottom[0]), _mm_add_epi16(top[1], bottom[1]));
  return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(2)), 2);
}

__attribute__((target("ssse3"))) inline __m128i Chroma8(__m128i r, __m128i g, __m128i b, short kr, short kg,
                                                         short kb) {
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(kr)), _mm_mullo_epi16(g, _mm_set1_epi16(kg)));
  sum = _mm_add_epi16(sum, _mm_mullo_epi16(b, _mm_set1_epi16(kb)));
  sum = _mm_add_epi16(sum, _mm_set1_epi16(128));
  return _mm_add_epi16(_mm_srai_epi16(sum, 8), _mm_set1_epi16(128));
}

__attribute__((target("ssse3"))) void RowPairSsse3(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                                                    uint8_t* uo, uint8_t* vo, int width) {
  int c = 0;
  for (; c + 16 <= width; c += 16) {
    const Planes16 a = Split16(s0 + c * 3), b = Split16(s1 + c * 3);
    StoreLuma16(a, y0 + c);
    StoreLuma16(b, y1 + c);
    const __m128i mb = Mean2x2(a.b, b.b), mg = Mean2x2(a.g, b.g), mr = Mean2x2(a.r, b.r);
    const __m128i u = Chroma8(mr, mg, mb, -38, -74, 112), v = Chroma8(mr, mg, mb, 112, -94, -18);
    const __m128i uv = _mm_packus_epi16(u, v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(uo + c / 2), uv);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(vo + c / 2), _mm_srli_si128(uv, 8));
  }
  LumaTail(s0, y0, c, width);
  LumaTail(s1, y1, c, width);
  ChromaTail(s0, s1, uo, vo, c / 2, width);
}
#endif

void RowPairPlain(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* uo, uint8_t* vo,
                  int width) {
  LumaTail(s0, y0, 0, width);
  LumaTail(s1, y1, 0, width);
  ChromaTail(s0, s1, uo, vo, 0, width);
}

}  // namespace

void BgrBottomUpToI420(const uint8_t* bgr, int width, int height, int bgrStride, uint8_t* y, int yStride,
                       uint8_t* u, uint8_t* v, int cStride) {
  auto rowPair = RowPairPlain;
#ifdef BGR_TO_I420_SSSE3
  if (plat::HasSsse3()) rowPair = RowPairSsse3;
#endif
  for (int r = 0; r < height; r += 2) {
    // Row r of the output is stored row height - 1 - r of the input.
    const uint8_t* s0 = bgr + static_cast<long>(height - 1 - r) * bgrStride;
    const uint8_t* s1 = s0 - bgrStride;
    rowPair(s0, s1, y + static_cast<long>(r) * yStride, y + static_cast<long>(r + 1) * yStride,
            u + static_cast<long>(r / 2) * cStride, v + static_cast<long>(r / 2) * cStride, width);
  }
}

}  // namespace plat
