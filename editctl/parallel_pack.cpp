#include "editctl/parallel_pack.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "plat/base/job_threads.h"

namespace editctl {
namespace {

// Parts of this size: below two of them compress2 packs alone.
constexpr size_t kPart = 1u << 20;
constexpr size_t kWindow = 32768;
constexpr int kMostThreads = 4;

struct Part {
  const uint8_t* in = nullptr;
  size_t n = 0;
  const uint8_t* dictionary = nullptr;  // the window before the part
  size_t dictionaryBytes = 0;
  bool last = false;
  std::vector<uint8_t> out;
  uLong adler = 1;
  bool ok = false;
};

// A raw deflate stream of the part; all but the last end on a byte
// boundary without a final block, so that they join.
void PackPart(Part& p) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  bool ok = p.dictionaryBytes == 0 ||
            deflateSetDictionary(&z, p.dictionary, static_cast<uInt>(p.dictionaryBytes)) == Z_OK;
  p.out.resize(deflateBound(&z, static_cast<uLong>(p.n)) + 16);
  z.next_in = const_cast<Bytef*>(p.in);
  z.avail_in = static_cast<uInt>(p.n);
  z.next_out = p.out.data();
  z.avail_out = static_cast<uInt>(p.out.size());
  const int r = ok ? deflate(&z, p.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
  ok = ok && (p.last ? r == Z_STREAM_END : r == Z_OK) && z.avail_in == 0;
  p.out.resize(p.out.size() - z.avail_out);
  deflateEnd(&z);
  p.adler = adler32(1, p.in, static_cast<uInt>(p.n));
  p.ok = ok;
}

}  // namespace

bool PackLevel9(const uint8_t* in, size_t n, uint8_t* out, size_t capacity, size_t& packed) {
  if (n < 2 * kPart) {
    uLongf len = static_cast<uLongf>(capacity);
    if (compress2(out, &len, in, static_cast<uLong>(n), 9) != Z_OK) return false;
    packed = len;
    return true;
  }
  std::vector<Part> parts((n + kPart - 1) / kPart);
  for (size_t i = 0; i < parts.size(); ++i) {
    Part& p = parts[i];
    p.in = in + i * kPart;
    p.n = std::min(kPart, n - i * kPart);
    p.dictionaryBytes = i ? kWindow : 0;
    p.dictionary = p.in - p.dictionaryBytes;
    p.last = i + 1 == parts.size();
  }
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  plat::RunParts("zqSplitPack", static_cast<int>(std::clamp<long>(cpus, 1, kMostThreads)), parts.size(),
                 [&](size_t i) { PackPart(parts[i]); });
  // The zlib header of level 9 (as compress2 writes it), the parts, and
  // the Adler-32 of the whole picture.
  size_t at = 0;
  auto put = [&](const void* data, size_t len) {
    if (at + len > capacity) return false;
    std::memcpy(out + at, data, len);
    at += len;
    return true;
  };
  const uint8_t head[2] = {0x78, 0xDA};
  if (!put(head, 2)) return false;
  uLong adler = 1;
  for (const Part& p : parts) {
    if (!p.ok || !put(p.out.data(), p.out.size())) return false;
    adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.n));
  }
  const uint8_t tail[4] = {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                           static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};
  if (!put(tail, 4)) return false;
  packed = at;
  return true;
}

}  // namespace editctl
