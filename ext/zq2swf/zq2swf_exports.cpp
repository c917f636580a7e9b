// The five entries of libzq2swf.so over one movie.
#include <mutex>

#include "ext/zq2swf/swf_movie.h"
#include "ext/zq2swf/zq2swf.h"
#include "plat/base/export.h"

namespace {

std::mutex gLock;
zq2swf::SwfMovie gMovie;

}  // namespace

extern "C" BRV_EXPORT int32_t _InitFlash(const char* path, int32_t width, int32_t height) {
  std::lock_guard<std::mutex> g(gLock);
  return path && gMovie.Init(path, width, height) ? 1 : 0;
}

extern "C" BRV_EXPORT int32_t _InsertMp3(const char* mp3Path, int32_t /*reserved*/) {
  std::lock_guard<std::mutex> g(gLock);
  return mp3Path && gMovie.SetSound(mp3Path) ? 1 : 0;
}

extern "C" BRV_EXPORT int32_t _InsertCursor(const char* bmpPath) {
  std::lock_guard<std::mutex> g(gLock);
  zq2swf::RgbPicture p;
  return bmpPath && zq2swf::ReadBmp24(bmpPath, p, 256) && gMovie.SetCursor(p) ? 1 : 0;
}

extern "C" BRV_EXPORT int32_t _InsertBlock(const char* path, int32_t kind, int32_t frame, int32_t x, int32_t y) {
  std::lock_guard<std::mutex> g(gLock);
  if (!gMovie.open() || frame < 0) return 0;
  if (kind == -1 && !path) return gMovie.MoveCursor(frame, x, y) ? 1 : 0;
  if (kind == 1 && path) {
    zq2swf::JpegPicture j;
    if (zq2swf::ReadJpegFile(path, j)) return gMovie.AddJpeg(j, frame, x, y) ? 1 : 0;
  }
  zq2swf::RgbPicture p;
  if (!path || !zq2swf::ReadBmp24(path, p)) return 0;
  return gMovie.AddPicture(p, frame, x, y) ? 1 : 0;
}

extern "C" BRV_EXPORT int32_t _EndFlash() {
  std::lock_guard<std::mutex> g(gLock);
  return gMovie.Finish() ? 1 : 0;
}
