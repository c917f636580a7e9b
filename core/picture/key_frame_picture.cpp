#include "core/picture/key_frame_picture.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/format/block_decoder.h"

namespace picture {
namespace {

// Key frames of other kinds give no picture.
constexpr uint32_t kPictureKinds = zq::KindBit(ZQ_COMPRESS_ZLIB) | zq::KindBit(ZQ_COMPRESS_JPEG) |
                                   zq::KindBit(ZQ_COMPRESS_JPEGXR) | zq::KindBit(ZQ_COMPRESS_LZMA);

}  // namespace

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

  const size_t capacity = static_cast<size_t>(w) * h * 4 + 128;
  // Not zero-filled: the decoders write what they produce.
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[capacity]);
  if (!pixels) return DecodeResult::Skip;
  zq::BlockDecoders decoders;
  decoders.SetJpeg(dec.jpeg);
  decoders.SetJxr(dec.jxr);
  decoders.SetKinds(kPictureKinds);
  const zq::CombineBase base{};
  if (!zq::DecodeBlockTo24(decoders, b, data, size, pixels.get(), capacity, base, out.pixels))
    return DecodeResult::Skip;
  // Every picture reaches the writer as B, G, R.
  out.pixels.assign(pixels.get(), pixels.get() + static_cast<size_t>(w) * h * 3);
  out.width = w;
  out.height = h;
  out.timeMs = static_cast<int32_t>(e->timeMs);
  return DecodeResult::Ok;
}

}  // namespace picture
