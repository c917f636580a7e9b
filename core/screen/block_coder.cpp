#include "core/screen/block_coder.h"

#include "core/format/media_format.h"
#include "core/screen/key_frame_rules.h"

namespace screen {

size_t ZlibBudget(size_t rawSize, size_t capacity) {
  const size_t budget = rawSize > 256000 ? rawSize / 7 : capacity;
  return budget < capacity ? budget : capacity;
}

BlockCoding ChooseCoding(size_t /*rawSize*/, bool zlibFitBudget, bool jpegAvailable) {
  return zlibFitBudget || !jpegAvailable ? BlockCoding::Zlib : BlockCoding::TryJpeg;
}

BlockCoder::BlockCoder(zqcore::JpegComponent* jpeg, int bitsPerPixel)
    : jpeg_(jpeg), bpp_(bitsPerPixel) {}

size_t BlockCoder::Code(const uint8_t* pixels, const BlockRect& r, uint8_t* out, size_t capacity,
                        uint8_t& compressionKind) {
  const size_t count = static_cast<size_t>(r.width()) * r.height();
  const size_t raw = count * (bpp_ / 8);
  auto zlib = [&](size_t limit) -> size_t {
    return zlib_.Pack(pixels, raw, out, limit, 3);
  };
  const size_t budget = ZlibBudget(raw, capacity);
  size_t n = zlib(budget);
  const bool jpegUsable = jpeg_ && jpeg_->ok();
  if (ChooseCoding(raw, n != 0, jpegUsable) == BlockCoding::Zlib && n != 0) {
    compressionKind = ZQ_COMPRESS_ZLIB;
    return n;
  }
  if (jpegUsable) {
    const uint8_t* src = pixels;
    int format = ZQTJ_PF_BGR;
    if (bpp_ == 16) {
      if (convert_.size() < count * 3) convert_.resize(count * 3);
      Rgb565RowToBgr(pixels, count, convert_.data());
      src = convert_.data();
    } else if (bpp_ == 32) {
      format = ZQTJ_PF_BGRA;
    } else if (bpp_ == 8) {
      format = ZQTJ_PF_GRAY;
    }
    n = jpeg_->Compress(src, r.width(), r.height(), format, out, capacity);
    if (n != 0) {
      compressionKind = ZQ_COMPRESS_JPEG;
      return n;
    }
  }
  compressionKind = ZQ_COMPRESS_ZLIB;
  return budget < capacity ? zlib(capacity) : 0;
}

}  // namespace screen
