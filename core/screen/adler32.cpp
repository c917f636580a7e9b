#include "core/screen/adler32.h"

#include "plat/base/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ADLER32_SSSE3 1
#endif

namespace screen {
namespace {

constexpr uint32_t kBase = 65521;
// The most bytes whose sums cannot overflow 32 bits before the modulo.
constexpr size_t kMaxRun = 5552;

#ifdef ADLER32_SSSE3
// 32 bytes a step: the first sum takes the bytes (psadbw), the second the
// bytes weighted by their distance from the step's end (32 down to 1) plus
// 32 times the first sum as it stood before the step.
__attribute__((target("ssse3"))) uint32_t Adler32Ssse3(uint32_t adler, const uint8_t* p,
                                                       size_t n) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i high = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i low = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 32) {
    size_t steps = (n < kMaxRun ? n : kMaxRun) / 32;
    n -= steps * 32;
    uint64_t b64 = b + static_cast<uint64_t>(a) * steps * 32;
    __m128i s1 = zero, before = zero, s2 = zero;
    do {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      before = _mm_add_epi32(before, s1);
      s1 = _mm_add_epi32(s1, _mm_add_epi32(_mm_sad_epu8(x, zero), _mm_sad_epu8(y, zero)));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_maddubs_epi16(x, high), ones));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_maddubs_epi16(y, low), ones));
      p += 32;
    } while (--steps);
    alignas(16) uint32_t l1[4], l2[4], lb[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l1), s1);
    _mm_store_si128(reinterpret_cast<__m128i*>(l2), s2);
    _mm_store_si128(reinterpret_cast<__m128i*>(lb), before);
    uint64_t a64 = a;
    for (int i = 0; i < 4; ++i) {
      a64 += l1[i];
      b64 += l2[i] + (static_cast<uint64_t>(lb[i]) << 5);
    }
    a = static_cast<uint32_t>(a64 % kBase);
    b = static_cast<uint32_t>(b64 % kBase);
  }
  return Adler32Plain((b << 16) | a, p, n);
}
#endif

}  // namespace

uint32_t Adler32Plain(uint32_t adler, const uint8_t* p, size_t n) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (n > 0) {
    size_t run = n < kMaxRun ? n : kMaxRun;
    n -= run;
    while (run--) {
      a += *p++;
      b += a;
    }
    a %= kBase;
    b %= kBase;
  }
  return (b << 16) | a;
}

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t n) {
#ifdef ADLER32_SSSE3
  if (plat::HasSsse3()) return Adler32Ssse3(adler, data, n);
#endif
  return Adler32Plain(adler, data, n);
}

}  // namespace screen
