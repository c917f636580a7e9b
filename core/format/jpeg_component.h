#pragma once
// The outside JPEG component libzqtj.so, loaded by name for one job (the
// screen thread, a thumbnail job) and bound by entry name.  A missing
// library or entry is reported with the component messages and leaves the
// component unusable; the callers then do without JPEG.
#include <cstddef>
#include <cstdint>

#include "ext/zqtj/zqtj.h"
#include "plat/base/dynlib.h"
#include "plat/base/library_text.h"

#include "plat/base/export.h"

namespace zqcore {

inline constexpr plat::LibraryMissing kZqtjMissingText{"libzqtj.so"};
inline constexpr char kZqtjEntryErrorText[] = "Library component `libzqtj.so` entry error";

class BRV_EXPORT JpegComponent {
 public:
  enum class Side { Compress, Decompress };

  // The file name can be changed for tests (a library that lacks entries).
  explicit JpegComponent(const char* libraryName = kZqtjLibraryName) : name_(libraryName) {}

  // Loads the library and binds the side's entries; traces and shows the
  // component message on failure.  The result is also kept in status().
  plat::BindStatus Load(Side side);
  void Unload();
  bool ok() const { return status_ == plat::BindStatus::Ok; }
  plat::BindStatus status() const { return status_; }

  // Codes width x height pixels (bottom-up rows, packed) at quality 85 with
  // 4:4:4 sampling into dst; the JPEG's length, or 0 when it failed or did
  // not fit in capacity.  pixelFormat: ZQTJ_PF_BGR, _GRAY or _BGRA.
  size_t Compress(const uint8_t* pixels, int width, int height, int pixelFormat, uint8_t* dst,
                  size_t capacity);

  // Decodes to packed bottom-up B, G, R.  False when the data are not a
  // JPEG, or its width x height x 3 exceeds dstSize.
  bool Decompress(const uint8_t* data, size_t size, uint8_t* dst, size_t dstSize, int& width,
                  int& height);

 private:
  const char* name_;
  plat::DynLib lib_;
  plat::BindStatus status_ = plat::BindStatus::Missing;
  tjInitCompress_fn initCompress_ = nullptr;
  tjCompress2_fn compress2_ = nullptr;
  tjDestroy_fn destroy_ = nullptr;
  tjInitDecompress_fn initDecompress_ = nullptr;
  tjDecompressHeader2_fn header2_ = nullptr;
  tjDecompress2_fn decompress2_ = nullptr;
};

}  // namespace zqcore
