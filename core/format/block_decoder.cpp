#include "core/format/block_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(BRV_LIBDEFLATE)
#include <libdeflate.h>

#include <memory>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/format/lzma_unpack.h"
#include "core/format/pixel_convert.h"

namespace zq {
namespace {

// zlib's largest expansion of its input.
constexpr size_t kZlibMaxRatio = 1032;

struct Job {
  const ScreenBlock& b;
  int32_t w, h;
  const uint8_t* data;
  size_t size;
  uint8_t* dst;
  size_t capacity;
  int& depth;
  // The block's pixels at its own depth; 0 for an unknown depth.
  size_t Own() const { return BlockPixelBytes(b.bitsPerPixel, w, h); }
};

#if defined(BRV_LIBDEFLATE)
// The whole zlib stream (RFC 1950) into out: exactly want bytes, header,
// data and Adler-32 trailer checked as zlib checks them; bytes behind the
// trailer pass, as with uncompress.
bool ZlibUnpack(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, size_t want) {
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  thread_local std::unique_ptr<libdeflate_decompressor, Free> d(libdeflate_alloc_decompressor());
  size_t used = 0, got = 0;
  return d && libdeflate_zlib_decompress_ex(d.get(), in, size, out, std::min(capacity, want), &used, &got) ==
                  LIBDEFLATE_SUCCESS && got == want;
}

// A w x h 32-bit block unpacked in out (room for its 32-bit pixels), then
// shrunk there.
bool ZlibUnpack32To24(const uint8_t* in, size_t size, uint8_t* out, int w, int h, std::vector<uint8_t>&) {
  const size_t want = BlockPixelBytes(32, w, h);
  return ZlibUnpack(in, size, out, want, want) && PixelsTo24BitInPlace(out, want, 32, w, h);
}
#else
constexpr uint32_t kAdlerBase = 65521;
// Bytes whose sums cannot overflow 32 bits before they are reduced.
constexpr size_t kAdlerRun = 5552;

uint32_t AdlerBytes(uint32_t s1, uint32_t s2, const uint8_t* p, size_t n) {
  while (n > 0) {
    const size_t run = std::min(n, kAdlerRun);
    for (size_t i = 0; i < run; ++i) {
      s1 += p[i];
      s2 += s1;
    }
    s1 %= kAdlerBase;
    s2 %= kAdlerBase;
    p += run;
    n -= run;
  }
  return s2 << 16 | s1;
}

// zlib's Adler-32 of n more bytes (1 before the first).  zlib's own sums a
// byte at a time and took a third of the time of unpacking a picture; this
// one sums 16 at once.
uint32_t Adler32(uint32_t adler, const uint8_t* p, size_t n) {
  uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Byte i of 16 weighs 16 - i in the second sum.
  const __m128i weightLo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightHi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 16) {
    const size_t chunks = std::min(n, kAdlerRun) / 16;
    __m128i sums = zero, sumsBefore = zero, weighted = zero;
    for (size_t k = 0; k < chunks; ++k, p += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      sumsBefore = _mm_add_epi64(sumsBefore, sums);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(b, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(b, zero), weightLo));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), weightHi));
    }
    uint64_t s[2], before[2];
    uint32_t w[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s), sums);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(before), sumsBefore);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), weighted);
    // Over m = 16 x chunks bytes: s2 += m s1 + the sum of (m - i) b[i].
    const uint64_t s2Wide = s2 + uint64_t{16} * chunks * s1 + 16 * (before[0] + before[1]) + w[0] + w[1] + w[2] + w[3];
    s2 = static_cast<uint32_t>(s2Wide % kAdlerBase);
    s1 = static_cast<uint32_t>((s1 + s[0] + s[1]) % kAdlerBase);
    n -= chunks * 16;
  }
#endif
  return AdlerBytes(s1, s2, p, n);
}

// The raw deflate data of a zlib stream (RFC 1950) and its end: the header
// is checked as zlib checks it, the Adler-32 trailer against the bytes
// unpacked.  What uncompress refuses is refused; bytes behind the trailer
// pass, as with it.
class ZlibStream {
 public:
  ZlibStream(const uint8_t* in, size_t size) {
    constexpr size_t kHead = 2;
    if (size < kHead + kTrailer || size > UINT_MAX) return;
    const unsigned cmf = in[0], flg = in[1];
    // Deflate, a window of at most 32 KiB, the check bits, no preset dictionary.
    if ((cmf & 0x0F) != Z_DEFLATED || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20)) return;
    if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) return;
    open_ = true;
    z_.next_in = const_cast<Bytef*>(in + kHead);
    z_.avail_in = static_cast<uInt>(size - kHead);
  }
  ~ZlibStream() {
    if (open_) inflateEnd(&z_);
  }
  ZlibStream(const ZlibStream&) = delete;
  ZlibStream& operator=(const ZlibStream&) = delete;

  // Unpacks into out up to n bytes (the stream's own result) and sums them.
  int Inflate(uint8_t* out, size_t n, size_t& got) {
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(std::min<size_t>(n, UINT_MAX));
    const int r = open_ ? inflate(&z_, Z_NO_FLUSH) : Z_STREAM_ERROR;
    got = std::min<size_t>(n, UINT_MAX) - z_.avail_out;
    adler_ = Adler32(adler_, out, got);
    return r;
  }
  // After Z_STREAM_END: whether the trailer holds the sum of what came out.
  bool TrailerMatches() const {
    if (z_.avail_in < kTrailer) return false;
    const uint8_t* t = z_.next_in;
    return (uint32_t{t[0]} << 24 | uint32_t{t[1]} << 16 | uint32_t{t[2]} << 8 | t[3]) == adler_;
  }

 private:
  static constexpr size_t kTrailer = 4;
  z_stream z_{};
  bool open_ = false;
  uint32_t adler_ = 1;
};

// The whole stream into out: exactly want bytes.
bool ZlibUnpack(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, size_t want) {
  ZlibStream z(in, size);
  size_t got = 0;
  return z.Inflate(out, capacity, got) == Z_STREAM_END && got == want && z.TrailerMatches();
}

// A 32-bit block straight to 24 bits: unpacked a part at a time into a
// buffer the cache holds, each part summed and shrunk into out, so that the
// 32-bit pixels never go out to memory.  The same checks as ZlibUnpack.
bool ZlibUnpack32To24(const uint8_t* in, size_t size, uint8_t* out, int w, int h, std::vector<uint8_t>& part) {
  const size_t want = BlockPixelBytes(32, w, h);
  constexpr size_t kPart = 128u << 10;  // a multiple of 4
  if (part.size() < kPart) part.resize(kPart);
  ZlibStream z(in, size);
  size_t produced = 0, got = 0;
  int r = Z_OK;
  while (r == Z_OK) {
    r = z.Inflate(part.data(), kPart, got);
    // More than the block's pixels: nothing of it is written.
    if (got > want - produced) return false;
    Bgrx32To24(part.data(), out + produced / 4 * 3, got / 4);
    produced += got;
    // Output stops short of a full part only at the end or on an error.
    if (got % 4 != 0) break;
  }
  return r == Z_STREAM_END && produced == want && z.TrailerMatches();
}

#endif

bool Zlib(BlockDecoders&, const Job& j) {
  const size_t want = j.Own();
  // A block that would unpack to more than zlib can is refused unread.
  if (want == 0 || want / kZlibMaxRatio > j.size) return false;
  return ZlibUnpack(j.data, j.size, j.dst, j.capacity, want);
}

bool Raw(BlockDecoders&, const Job& j) {
  const size_t want = j.Own();
  if (want == 0 || j.size < want || want > j.capacity) return false;
  std::memcpy(j.dst, j.data, want);
  return true;
}

bool Lzma(BlockDecoders&, const Job& j) {
  // The stream need not carry an end mark: the room is the block's size.
  size_t got = j.Own();
  const size_t want = got;
  return want != 0 && want <= j.capacity && LzmaUnpackBlock(j.dst, &got, j.data, j.size) == 0 && got == want;
}

bool Jpeg(BlockDecoders& d, const Job& j) {
  zqcore::JpegComponent* jpeg = d.jpeg();
  int jw = 0, jh = 0;
  j.depth = 24;
  return jpeg && jpeg->Decompress(j.data, j.size, j.dst, j.capacity, jw, jh) && jw == j.w && jh == j.h;
}

bool JpegXr(BlockDecoders& d, const Job& j) {
  ZqJxrFactories* jxr = d.jxr();
  int32_t xw = 0, xh = 0;
  j.depth = 24;
  return jxr && DecodeJxrBlock(jxr, j.data, j.size, j.dst, j.capacity, &xw, &xh) >= 0 && xw == j.w && xh == j.h;
}

bool Xvid(BlockDecoders& d, const Job& j) {
  CXvidDecoder* x = d.xvid();
  j.depth = 24;
  if (!x || j.size > 0x7FFFFFFF || x->DecodeBgr(j.data, static_cast<int>(j.size), j.dst, j.capacity) <= 0)
    return false;
  // Pictures may be coded a little wider and higher than their block.
  const int xw = x->width();
  if (xw < j.w || x->height() < j.h) return false;
  for (int32_t r = 1; r < j.h && xw != j.w; ++r)
    std::memmove(j.dst + static_cast<size_t>(r) * j.w * 3, j.dst + static_cast<size_t>(r) * xw * 3,
                 static_cast<size_t>(j.w) * 3);
  return true;
}

using KindDecoder = bool (*)(BlockDecoders&, const Job&);
struct KindEntry {
  uint8_t kind;
  KindDecoder decode;
};
constexpr KindEntry kKinds[] = {
    {ZQ_COMPRESS_ZLIB, Zlib},   {ZQ_COMPRESS_JPEG, Jpeg},  {ZQ_COMPRESS_RAW, Raw},   {ZQ_COMPRESS_JPEGXR, JpegXr},
    {ZQ_COMPRESS_XVID, Xvid},   {ZQ_COMPRESS_XVID2, Xvid}, {ZQ_COMPRESS_LZMA, Lzma},
};

KindDecoder DecoderOf(uint8_t kind) {
  for (const KindEntry& e : kKinds)
    if (e.kind == kind) return e.decode;
  return nullptr;
}

// Mode 10: each byte adds the byte `step` before it along every row.
void RowSums(uint8_t* p, int rowBytes, int rows, int step) {
  for (int r = 0; r < rows; ++r) {
    uint8_t* row = p + static_cast<size_t>(r) * rowBytes;
    for (int i = step; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
  }
}

// Mode 11: each row adds the row below it in storage order.
void ColumnSums(uint8_t* p, int rowBytes, int rows) {
  for (int r = 1; r < rows; ++r) {
    uint8_t* row = p + static_cast<size_t>(r) * rowBytes;
    const uint8_t* prev = row - rowBytes;
    for (int i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
  }
}

// The three planes of a 12-bit block of w x h, as (offset, width, height).
struct Plane {
  size_t offset;
  int w, h;
};
void Planes(int w, int h, Plane out[3]) {
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  out[0] = {0, w, h};
  out[1] = {static_cast<size_t>(w) * h, cw, ch};
  out[2] = {static_cast<size_t>(w) * h + static_cast<size_t>(cw) * ch, cw, ch};
}

// Visits each sample of a 12-bit block with its place in the whole-picture
// YUV reference; samples outside the reference are passed over.
template <typename Fn>
void ForYuvSamples(const ScreenBlock& b, int W, int H, Fn&& fn) {
  Plane bp[3], rp[3];
  Planes(BlockWidth(b), BlockHeight(b), bp);
  Planes(W, H, rp);
  for (int k = 0; k < 3; ++k) {
    const int x0 = k == 0 ? b.left : b.left / 2, y0 = k == 0 ? b.top : b.top / 2;
    for (int r = 0; r < bp[k].h && y0 + r < rp[k].h; ++r)
      for (int c = 0; c < bp[k].w && x0 + c < rp[k].w; ++c)
        fn(bp[k].offset + static_cast<size_t>(r) * bp[k].w + c,
           rp[k].offset + static_cast<size_t>(y0 + r) * rp[k].w + x0 + c);
  }
}

struct Combine {
  const ScreenBlock& b;
  uint8_t* p;
  int w, h;
  const CombineBase& base;
  bool HasYuv() const { return base.yuv && base.yuvCapacity >= YuvPictureBytes(base.width, base.height); }
};

void RowPrediction(const Combine& c) {
  Plane planes[3];
  Planes(c.w, c.h, planes);
  if (c.b.bitsPerPixel == 24) RowSums(c.p, c.w * 3, c.h, 3);
  if (c.b.bitsPerPixel == 12)
    for (const Plane& pl : planes) RowSums(c.p + pl.offset, pl.w, pl.h, 1);
  if (c.base.fileDepth == 8) RowSums(c.p, c.w, c.h, 1);
}

void ColumnPrediction(const Combine& c) {
  Plane planes[3];
  Planes(c.w, c.h, planes);
  if (c.b.bitsPerPixel == 24) ColumnSums(c.p, c.w * 3, c.h);
  if (c.b.bitsPerPixel == 12)
    for (const Plane& pl : planes) ColumnSums(c.p + pl.offset, pl.w, pl.h);
  if (c.b.bitsPerPixel == 8) ColumnSums(c.p, c.w, c.h);
}

void AddPictureUnder(const Combine& c) {
  const int hdr = c.b.bitsPerPixel;
  const int W = c.base.width;
  for (int r = 0; r < c.h && c.base.picture && (hdr == 24 || hdr == 8); ++r) {
    const uint8_t* under = c.base.picture + (static_cast<size_t>(c.b.top + r) * W + c.b.left) * 3;
    if (hdr == 24) {
      uint8_t* row = c.p + static_cast<size_t>(r) * c.w * 3;
      for (int i = 0; i < c.w * 3; ++i) row[i] = static_cast<uint8_t>(row[i] + under[i]);
    } else {
      uint8_t* row = c.p + static_cast<size_t>(r) * c.w;
      for (int i = 0; i < c.w; ++i) row[i] = static_cast<uint8_t>(row[i] + under[i * 3]);
    }
  }
  if (hdr == 12 && c.HasYuv())
    ForYuvSamples(c.b, c.base.width, c.base.height,
                  [&](size_t at, size_t ref) { c.p[at] = static_cast<uint8_t>(c.p[at] + c.base.yuv[ref]); });
}

struct ModeEntry {
  uint8_t mode;
  void (*undo)(const Combine&);
};
constexpr ModeEntry kModes[] = {
    {10, RowPrediction},
    {11, ColumnPrediction},
    {kCombineAdd, AddPictureUnder},
};

}  // namespace

void BlockDecoders::LoadJpeg() {
  ownJpeg_.Load(zqcore::JpegComponent::Side::Decompress);
  jpeg_ = &ownJpeg_;
}

void BlockDecoders::SetJxr(ZqJxrFactories* jxr) {
  if (ownJxr_ && jxr_) ReleaseJxrFactories(jxr_);
  jxr_ = jxr;
  ownJxr_ = false;
  jxrTried_ = true;
}

ZqJxrFactories* BlockDecoders::jxr() {
  if (!jxrTried_) {
    jxrTried_ = true;
    jxr_ = CreateJxrFactories();
    ownJxr_ = true;
  }
  return jxr_;
}

int BlockDecoders::LoadXvid() {
  xvidTried_ = true;
  return xvid_.ready() ? 1 : xvid_.Initialize();
}

CXvidDecoder* BlockDecoders::xvid() {
  if (!xvidTried_) LoadXvid();
  return xvid_.ready() ? &xvid_ : nullptr;
}

void BlockDecoders::Free() {
  if (ownJxr_ && jxr_) ReleaseJxrFactories(jxr_);
  jxr_ = nullptr;
  ownJxr_ = jxrTried_ = false;
  xvid_.Destroy();
  xvidTried_ = false;
  ownJpeg_.Unload();
  jpeg_ = nullptr;
}

bool DecodeBlockPayload(BlockDecoders& d, const ScreenBlock& b, const uint8_t* data, size_t size, uint8_t* dst,
                        size_t capacity, int& depth) {
  depth = b.bitsPerPixel;
  const int32_t w = BlockWidth(b), h = BlockHeight(b);
  const KindDecoder decode = d.Decodes(b.compressionKind) ? DecoderOf(b.compressionKind) : nullptr;
  if (!decode || w <= 0 || h <= 0 || !dst || (!data && size)) return false;
  return decode(d, Job{b, w, h, data, size, dst, capacity, depth});
}

size_t YuvPictureBytes(int32_t w, int32_t h) {
  return static_cast<size_t>(w) * h + 2 * static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2);
}

void UndoCombineMode(const ScreenBlock& b, uint8_t* pixels, const CombineBase& base) {
  const Combine c{b, pixels, BlockWidth(b), BlockHeight(b), base};
  for (const ModeEntry& m : kModes)
    if (m.mode == b.combineMode) m.undo(c);
  if (b.bitsPerPixel == 12 && c.HasYuv())
    ForYuvSamples(b, base.width, base.height, [&](size_t at, size_t ref) { base.yuv[ref] = pixels[at]; });
}

bool DecodeBlockTo24(BlockDecoders& d, const ScreenBlock& b, const uint8_t* data, size_t size, uint8_t* dst,
                     size_t capacity, const CombineBase& base, std::vector<uint8_t>& scratch) {
  // 32-bit zlib blocks whose combine mode leaves the pixels as they are
  // shrink as they unpack, with the checks DecodeBlockPayload makes.
  const bool modeUndone =
      std::any_of(std::begin(kModes), std::end(kModes), [&](const ModeEntry& m) { return m.mode == b.combineMode; });
  if (b.compressionKind == ZQ_COMPRESS_ZLIB && b.bitsPerPixel == 32 && !modeUndone && d.Decodes(ZQ_COMPRESS_ZLIB)) {
    const int32_t w = BlockWidth(b), h = BlockHeight(b);
    const size_t want = BlockPixelBytes(32, w, h);
    if (w <= 0 || h <= 0 || !dst || !data || want == 0 || want > capacity || want / kZlibMaxRatio > size) return false;
    return ZlibUnpack32To24(data, size, dst, w, h, scratch);
  }
  int depth = 0;
  if (!DecodeBlockPayload(d, b, data, size, dst, capacity, depth)) return false;
  UndoCombineMode(b, dst, base);
  if (depth == 24) return true;
  const int32_t w = BlockWidth(b), h = BlockHeight(b);
  // 32 bits shrink in place; the others grow and go through scratch.
  if (depth == 32) return PixelsTo24BitInPlace(dst, capacity, depth, w, h);
  if (!PixelsTo24Bit(dst, capacity, depth, w, h, scratch) || scratch.size() > capacity) return false;
  std::memcpy(dst, scratch.data(), scratch.size());
  return true;
}

bool BlockInPicture(const ScreenBlock& b, int32_t w, int32_t h) {
  return b.left <= b.right && b.top <= b.bottom && b.right < w && b.bottom < h;
}

bool PasteBlock24(const ScreenBlock& b, const uint8_t* pixels, uint8_t* picture, int32_t w, int32_t h) {
  if (!BlockInPicture(b, w, h)) return false;
  const size_t rowBytes = static_cast<size_t>(BlockWidth(b)) * 3;
  for (int32_t r = 0; r < BlockHeight(b); ++r)
    std::memcpy(picture + (static_cast<size_t>(b.top + r) * w + b.left) * 3, pixels + r * rowBytes, rowBytes);
  return true;
}

}  // namespace zq
