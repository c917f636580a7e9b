#include "core/format/jpeg_component.h"

#include "core/core_trace.h"
#include "core/format/component_message.h"

namespace zqcore {

plat::BindStatus JpegComponent::Load(Side side) {
  Unload();
  status_ = lib_.Load(name_);
  if (status_ != plat::BindStatus::Ok) {
    TraceMessage("Load zqtj.dll error!");
    ShowComponentMessage(kZqtjMissingText);
    return status_;
  }
  auto bind = [this](const char* entry, auto& fn) {
    if (status_ == plat::BindStatus::Ok) status_ = lib_.Bind(entry, fn);
  };
  bind("tjDestroy", destroy_);
  if (side == Side::Compress) {
    bind("tjInitCompress", initCompress_);
    bind("tjCompress2", compress2_);
  } else {
    bind("tjInitDecompress", initDecompress_);
    bind("tjDecompressHeader2", header2_);
    bind("tjDecompress2", decompress2_);
  }
  if (status_ != plat::BindStatus::Ok) {
    TraceMessage("get tj func error!");
    ShowComponentMessage(kZqtjEntryErrorText);
    lib_.Unload();
  }
  return status_;
}

void JpegComponent::Unload() {
  lib_.Unload();
  status_ = plat::BindStatus::Missing;
  initCompress_ = nullptr;
  compress2_ = nullptr;
  destroy_ = nullptr;
  initDecompress_ = nullptr;
  header2_ = nullptr;
  decompress2_ = nullptr;
}

size_t JpegComponent::Compress(const uint8_t* pixels, int width, int height, int pixelFormat,
                               uint8_t* dst, size_t capacity) {
  if (!ok() || !compress2_ || width <= 0 || height <= 0 || capacity == 0) return 0;
  zqtjhandle h = initCompress_();
  if (!h) return 0;
  unsigned char* out = dst;
  unsigned long size = capacity;
  const int rc = compress2_(h, pixels, width, 0, height, pixelFormat, &out, &size, ZQTJ_SAMP_444,
                            85, ZQTJ_FLAG_BOTTOMUP | ZQTJ_FLAG_NOREALLOC);
  destroy_(h);
  if (rc < 0 || out != dst || size == 0 || size > capacity) return 0;
  return size;
}

bool JpegComponent::Decompress(const uint8_t* data, size_t size, uint8_t* dst, size_t dstSize,
                               int& width, int& height) {
  if (!ok() || !decompress2_ || !data || size == 0) return false;
  zqtjhandle h = initDecompress_();
  if (!h) return false;
  int w = 0, ht = 0, samp = 0;
  bool done = false;
  if (header2_(h, const_cast<unsigned char*>(data), size, &w, &ht, &samp) == 0 && w > 0 &&
      ht > 0 && static_cast<uint64_t>(w) * ht * 3 <= dstSize) {
    done = decompress2_(h, data, size, dst, w, 0, ht, ZQTJ_PF_BGR, ZQTJ_FLAG_BOTTOMUP) == 0;
  }
  destroy_(h);
  if (!done) return false;
  width = w;
  height = ht;
  return true;
}

}  // namespace zqcore
