#include "convert/picture_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert/media_index.h"
#include "plat/proc/process.h"

namespace convert {

int RunProgramHidden(const std::vector<std::string>& argv, const std::string& dir, int* exitCode,
                     const std::atomic<int32_t>* keepRunning) {
  if (exitCode) *exitCode = -1;
  plat::Process p;
  plat::StartOptions opts;
  opts.hidden = true;
  opts.workDir = dir;
  if (argv.empty() || !p.Start(argv, opts)) {
    DebugLog("cannot start %s: %s", argv.empty() ? "" : argv[0].c_str(), p.Error().c_str());
    return 0;
  }
  for (;;) {
    if (p.Wait(keepRunning ? 100 : 0xFFFFFFFFu)) break;
    if (keepRunning && keepRunning->load() == 0) {
      p.Terminate();
      p.Wait(0xFFFFFFFFu);
      return 1;
    }
  }
  if (exitCode) *exitCode = static_cast<int>(p.ExitCode());
  return 1;
}

void SetRect(BlockPicture& p, int left, int top, int right, int bottom) {
  p.block.left = static_cast<uint16_t>(left);
  p.block.top = static_cast<uint16_t>(top);
  p.block.right = static_cast<uint16_t>(right);
  p.block.bottom = static_cast<uint16_t>(bottom);
}

bool CopyPicture(int depth, int width, int height, BlockPicture& dst, const BlockPicture& src) {
  if (width <= 0 || height <= 0 || depth <= 0) return false;
  const size_t n = static_cast<size_t>(width) * height * (depth / 8);
  if (n > dst.capacity || n > src.capacity) return false;
  std::memmove(dst.pixels, src.pixels, n);
  SetRect(dst, 0, 0, width - 1, height - 1);
  return true;
}

void FlipPictureRows(BlockPicture& p, int depth) {
  const int w = PictureWidth(p), h = PictureHeight(p);
  const size_t row = static_cast<size_t>(w) * (depth / 8);
  if (w <= 0 || h <= 1 || row * h > p.capacity) return;
  std::vector<uint8_t> tmp(row);
  for (int a = 0, b = h - 1; a < b; ++a, --b) {
    uint8_t* ra = p.pixels + a * row;
    uint8_t* rb = p.pixels + b * row;
    std::memcpy(tmp.data(), ra, row);
    std::memcpy(ra, rb, row);
    std::memcpy(rb, tmp.data(), row);
  }
}

bool ResizePictureRegion(BlockPicture& dst, const BlockPicture& src, int tw, int th) {
  DebugLog("resize2");
  const int sw = PictureWidth(src), sh = PictureHeight(src);
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0 || static_cast<size_t>(sw) * sh * 3 > src.capacity) return false;
  const double rx = static_cast<double>(sw) / tw, ry = static_cast<double>(sh) / th;
  int top = static_cast<int>(dst.block.top / ry) - 1, bottom = static_cast<int>(dst.block.bottom / ry) + 2;
  int left = static_cast<int>(dst.block.left / rx) - 1, right = static_cast<int>(dst.block.right / rx) + 2;
  top = std::max(top, 0);
  left = std::max(left, 0);
  right = std::min(right, tw - 1);
  bottom = std::min(bottom, th - 1);
  DebugLog("srcWidth = %d, srcHeight = %d, ratioX = %f, ratioY = %f", sw, sh, rx, ry);
  if (left > right || top > bottom ||
      static_cast<size_t>(right - left + 1) * (bottom - top + 1) * 3 > dst.capacity)
    return false;
  const uint8_t* P = src.pixels;
  uint8_t* out = dst.pixels;
  const size_t stride = static_cast<size_t>(sw) * 3;
  for (int i = top; i <= bottom; ++i) {
    const double y = ry * i;
    const int y0 = std::min(static_cast<int>(y), sh - 1), y1 = std::min(y0 + 1, sh - 1);
    const double fy = y - static_cast<int>(y);
    const uint8_t* r0 = P + y0 * stride;
    const uint8_t* r1 = P + y1 * stride;
    for (int j = left; j <= right; ++j) {
      const double x = rx * j;
      const int x0 = std::min(static_cast<int>(x), sw - 1), x1 = std::min(x0 + 1, sw - 1);
      const double fx = x - static_cast<int>(x);
      for (int c = 0; c < 3; ++c) {
        const double v = (1 - fy) * ((1 - fx) * r0[x0 * 3 + c] + fx * r0[x1 * 3 + c]) +
                         fy * ((1 - fx) * r1[x0 * 3 + c] + fx * r1[x1 * 3 + c]) + 0.5;
        *out++ = static_cast<uint8_t>(std::min(255.0, v));
      }
    }
  }
  SetRect(dst, left, top, right, bottom);
  DebugLog("dif->left = %d, dif->right = %d, dif->bottom = %d, dif->top = %d", left, right, bottom, top);
  return true;
}

}  // namespace convert
