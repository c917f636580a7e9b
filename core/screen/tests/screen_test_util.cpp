#include "core/screen/tests/screen_test_util.h"

#include <zlib.h>

#include <cstring>

#include "core/format/jpeg_component.h"

namespace screentest {

std::vector<Item> Drain(CStreamBuffer& queue) {
  std::vector<Item> items;
  zqcore::JpegComponent jpeg;
  jpeg.Load(zqcore::JpegComponent::Side::Decompress);
  uint8_t* at = nullptr;
  while (size_t n = queue.Peek(&at, sizeof(ScreenItemHead))) {
    Item it;
    std::memcpy(&it.head, at, sizeof it.head);
    it.data.assign(at + sizeof it.head, at + n);
    queue.Consume(at, n);
    const ScreenBlock& b = it.head.block;
    const size_t pixels = static_cast<size_t>(zq::BlockWidth(b)) * zq::BlockHeight(b);
    if (b.compressionKind == ZQ_COMPRESS_ZLIB) {
      uLongf len = static_cast<uLongf>(pixels * (b.bitsPerPixel / 8));
      it.pixels.resize(len);
      if (uncompress(it.pixels.data(), &len, it.data.data(), it.data.size()) != Z_OK ||
          len != it.pixels.size()) {
        it.pixels.clear();
      }
    } else if (b.compressionKind == ZQ_COMPRESS_JPEG) {
      it.pixels.resize(pixels * 3);
      int w = 0, h = 0;
      if (!jpeg.Decompress(it.data.data(), it.data.size(), it.pixels.data(), it.pixels.size(), w,
                           h) ||
          w != zq::BlockWidth(b) || h != zq::BlockHeight(b)) {
        it.pixels.clear();
      }
    }
    items.push_back(std::move(it));
  }
  return items;
}

std::unique_ptr<RecorderContext> MakeContext(size_t screenQueueBytes) {
  auto ctx = std::make_unique<RecorderContext>();
  ctx->screen.kScreen = std::make_unique<CScreenStreamBuffer>(screenQueueBytes);
  ctx->screen.kScreen->InitInstance();
  ctx->writer.titlePool = std::make_unique<TitlePool>();
  ctx->run.hGrabEvent = std::make_unique<plat::Event>(true, false);
  ctx->run.hScreenEvent = std::make_unique<plat::Event>(true, false);
  ctx->run.hSplashEvent = std::make_unique<plat::Event>(true, false);
  return ctx;
}

void Noise(uint8_t* p, size_t n, uint32_t seed) {
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    p[i] = static_cast<uint8_t>(x);
  }
}

}  // namespace screentest
