#include "plat/camera/picture_bgr.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "plat/camera/camera.h"

namespace plat::camera {

namespace {

uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// B, G, R of a YUV sample (BT.601, studio range).
void FromYuv(int y, int u, int v, uint8_t* out) {
  const int c = y - 16, d = u - 128, e = v - 128;
  out[0] = Clamp((298 * c + 516 * d + 128) >> 8);
  out[1] = Clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
  out[2] = Clamp((298 * c + 409 * e + 128) >> 8);
}

}  // namespace

bool PictureToBgr(uint32_t fourcc, int32_t w, int32_t h, const uint8_t* data, uint32_t bytes,
                  std::vector<uint8_t>& out) {
  if (!data || w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
  out.resize(size_t(w) * h * 3);
  if (fourcc == kMjpg) {
    tjhandle tj = tjInitDecompress();
    if (!tj) return false;
    const bool ok = tjDecompress2(tj, data, bytes, out.data(), w, w * 3, h, TJPF_BGR, 0) == 0;
    tjDestroy(tj);
    return ok;
  }
  if (bytes < PictureBytes(fourcc, w, h) || PictureBytes(fourcc, w, h) == 0) return false;
  // Pixel pairs share their chroma: a packed row has an even width.
  if ((fourcc == kYuyv || fourcc == kUyvy || fourcc == kYvyu) && (w & 1)) return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* o = &out[(size_t(y) * w + x) * 3];
      switch (fourcc) {
        case kRgb24:
          std::memcpy(o, data + (size_t(h - 1 - y) * w + x) * 3, 3);
          break;
        case kI420:
        case kYv12: {
          const uint8_t* first = data + size_t(w) * h;
          const uint8_t* second = first + size_t(w / 2) * (h / 2);
          const size_t c = size_t(y / 2) * (w / 2) + x / 2;
          const int u = fourcc == kI420 ? first[c] : second[c];
          const int v = fourcc == kI420 ? second[c] : first[c];
          FromYuv(data[size_t(y) * w + x], u, v, o);
          break;
        }
        default: {  // packed 4:2:2
          const uint8_t* p = data + (size_t(y) * w + (x & ~1)) * 2;
          int Y, U, V;
          if (fourcc == kUyvy)
            Y = p[1 + (x & 1) * 2], U = p[0], V = p[2];
          else if (fourcc == kYvyu)
            Y = p[(x & 1) * 2], V = p[1], U = p[3];
          else
            Y = p[(x & 1) * 2], U = p[1], V = p[3];
          FromYuv(Y, U, V, o);
        }
      }
    }
  return true;
}

}  // namespace plat::camera
