#include "core/screen/zlib_packer.h"

#include <zlib.h>

#include <cstdlib>
#include <limits>

#include "core/screen/adler32.h"

namespace screen {
namespace {

// deflateInit2's state, window, chain, hash heads and pending buffer at
// the default memory level, with room to spare.
constexpr size_t kArenaBytes = 320 * 1024;
constexpr size_t kAlign = 64;

// The two header bytes zlib writes for a level with the default strategy
// and a 32 kB window.
void WriteHeader(int level, uint8_t* out) {
  const unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8 | levelFlags << 6;
  header += 31 - header % 31;
  out[0] = static_cast<uint8_t>(header >> 8);
  out[1] = static_cast<uint8_t>(header);
}

}  // namespace

ZlibPacker::ZlibPacker() {
  arena_.block = std::make_unique_for_overwrite<uint8_t[]>(kArenaBytes);
  arena_.size = kArenaBytes;
}

ZlibPacker::~ZlibPacker() { EndStream(); }

void* ZlibPacker::Take(void* opaque, unsigned items, unsigned itemSize) {
  auto* a = static_cast<Arena*>(opaque);
  const size_t n = static_cast<size_t>(items) * itemSize;
  const size_t at = (a->used + kAlign - 1) / kAlign * kAlign;
  if (at <= a->size && a->size - at >= n) {
    a->used = at + n;
    return a->block.get() + at;
  }
  void* p = std::malloc(n ? n : 1);
  if (p) a->spilled.push_back(p);
  return p;
}

void ZlibPacker::Give(void*, void*) {}  // all is taken back at the stream's end

void ZlibPacker::EndStream() {
  for (void* p : arena_.spilled) std::free(p);
  arena_.spilled.clear();
  arena_.used = 0;
}

size_t ZlibPacker::Pack(const uint8_t* in, size_t n, uint8_t* out, size_t capacity, int level) {
  constexpr size_t kWrap = 6;  // two header bytes, four of the check value
  if (level < 0 || level > 9 || capacity < kWrap) return 0;
  if (n > std::numeric_limits<uInt>::max() || capacity - 2 > std::numeric_limits<uInt>::max()) {
    uLongf len = static_cast<uLongf>(capacity);
    return compress2(out, &len, in, static_cast<uLong>(n), level) == Z_OK ? len : 0;
  }
  // The same compressor as compress2 but raw: its output is the body of
  // the zlib stream, the header and check value are written here.
  z_stream s{};
  s.zalloc = &ZlibPacker::Take;
  s.zfree = &ZlibPacker::Give;
  s.opaque = &arena_;
  if (deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    EndStream();
    return 0;
  }
  s.next_in = const_cast<Bytef*>(in);
  s.avail_in = static_cast<uInt>(n);
  // The body may run into the check value's four bytes: a raw stream that
  // fills its room exactly does not report its end, a wrapped one does.
  s.next_out = out + 2;
  s.avail_out = static_cast<uInt>(capacity - 2);
  const int rc = deflate(&s, Z_FINISH);
  const size_t body = s.total_out;
  deflateEnd(&s);
  EndStream();
  if (rc != Z_STREAM_END || body > capacity - kWrap) return 0;
  WriteHeader(level, out);
  const uint32_t check = Adler32(1, in, n);
  uint8_t* tail = out + 2 + body;
  tail[0] = static_cast<uint8_t>(check >> 24);
  tail[1] = static_cast<uint8_t>(check >> 16);
  tail[2] = static_cast<uint8_t>(check >> 8);
  tail[3] = static_cast<uint8_t>(check);
  return body + kWrap;
}

}  // namespace screen
