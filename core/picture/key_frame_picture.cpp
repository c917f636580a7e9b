#include "core/picture/key_frame_picture.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/format/lzma_unpack.h"
#include "core/format/pixel_convert.h"

namespace picture {

DecodeResult DecodeKeyFramePicture(FILE* media, const zq::HeaderAndIndex& hi, int32_t t,
                                   const KeyFrameDecoders& dec, KeyFramePicture& out) {
  const zqIndex* e = zq::FindIndexEntry(hi, t);
  if (!e) return DecodeResult::NoEntry;
  uint8_t head[5];
  if (!zq::SeekTo(media, e->offset)) return DecodeResult::Skip;
  if (!zq::ReadExact(media, head, sizeof head)) return DecodeResult::ReadFailed;
  uint32_t length;
  std::memcpy(&length, head + 1, 4);
  if (head[0] != FRAME || length < zq::kFrameMinLength || length > kMaxFrameRecord) {
    return DecodeResult::Skip;
  }
  std::vector<uint8_t> rec(length - 5);
  if (!zq::ReadExact(media, rec.data(), rec.size())) return DecodeResult::ReadFailed;
  ScreenBlock b;
  std::memcpy(&b, rec.data() + 4, sizeof b);
  const int32_t w = zq::BlockWidth(b), h = zq::BlockHeight(b);
  if (w <= 0 || h <= 0 || w != e->width || h != e->height) return DecodeResult::Skip;
  // The picture is the header's at most; a block claiming more is damaged.
  if (w > hi.header.width || h > hi.header.height ||
      static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxPicturePixels)
    return DecodeResult::Skip;
  const uint8_t* data = rec.data() + 4 + sizeof b;
  const size_t size = rec.size() - 4 - sizeof b;
  const int depth = b.bitsPerPixel;
  const size_t want = zq::BlockPixelBytes(depth, w, h);
  // zlib packs at most 1032 bytes into one: a block that would unpack to
  // more than that is refused before its buffer is made.
  if (b.compressionKind == ZQ_COMPRESS_ZLIB && want / kZlibMaxRatio > size) return DecodeResult::Skip;

  const size_t count = static_cast<size_t>(w) * h;
  const size_t capacity = count * 4 + 128;
  // Not zero-filled: the decoders write what they produce.
  std::unique_ptr<uint8_t[]> bufA(new (std::nothrow) uint8_t[capacity]);
  if (!bufA) return DecodeResult::Skip;
  uint8_t* pixels = bufA.get();
  switch (b.compressionKind) {
    case ZQ_COMPRESS_ZLIB:
    case ZQ_COMPRESS_LZMA: {
      if (want == 0 || want > capacity) return DecodeResult::Skip;
      size_t got = capacity;
      if (b.compressionKind == ZQ_COMPRESS_ZLIB) {
        uLongf len = static_cast<uLongf>(got);
        if (uncompress(pixels, &len, data, static_cast<uLong>(size)) != Z_OK) {
          return DecodeResult::Skip;
        }
        got = len;
      } else {
        // Streams need not carry an end mark: ask for exactly the block.
        got = want;
        if (zq::LzmaUnpackBlock(pixels, &got, data, size) != 0) return DecodeResult::Skip;
      }
      if (got != want) return DecodeResult::Skip;
      // LZMA blocks too, so that every picture reaches the writer as B, G, R.
      if (!zq::PixelsTo24Bit(pixels, got, depth, w, h, out.pixels)) return DecodeResult::Skip;
      out.width = w;
      out.height = h;
      out.timeMs = static_cast<int32_t>(e->timeMs);
      return DecodeResult::Ok;
    }
    case ZQ_COMPRESS_JPEG: {
      int jw = 0, jh = 0;
      if (!dec.jpeg || !dec.jpeg->ok() ||
          !dec.jpeg->Decompress(data, size, pixels, capacity, jw, jh) || jw != w || jh != h) {
        return DecodeResult::Skip;
      }
      break;
    }
    case ZQ_COMPRESS_JPEGXR: {
      int32_t xw = 0, xh = 0;
      if (DecodeJxrBlock(dec.jxr, data, size, pixels, capacity, &xw, &xh) < 0 || xw != w ||
          xh != h) {
        return DecodeResult::Skip;
      }
      break;
    }
    default:
      return DecodeResult::Skip;
  }
  out.pixels.assign(pixels, pixels + count * 3);
  out.width = w;
  out.height = h;
  out.timeMs = static_cast<int32_t>(e->timeMs);
  return DecodeResult::Ok;
}

}  // namespace picture
