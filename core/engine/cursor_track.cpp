#include "core/engine/cursor_track.h"

#include <zlib.h>

#include <cstring>

#include "core/core_trace.h"
#include "core/engine/recorder_context.h"
#include "core/writer/stream_buffer.h"

namespace cursortrack {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

uint8_t B(uint32_t p) { return static_cast<uint8_t>(p); }
uint8_t G(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
uint8_t R(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
uint8_t A(uint32_t p) { return static_cast<uint8_t>(p >> 24); }

std::optional<std::vector<uint8_t>> Compress(const std::vector<uint8_t>& raw, size_t bound) {
  std::vector<uint8_t> out(std::max<size_t>(bound, compressBound(raw.size())));
  uLongf n = out.size();
  if (compress2(out.data(), &n, raw.data(), raw.size(), kZlibLevel) != Z_OK) return std::nullopt;
  out.resize(n);
  return out;
}

// The arrow of the default cursor: its tip on the hotspot, a dark outline
// around a light body, transparent elsewhere.
std::vector<uint8_t> DefaultPicture() {
  constexpr int n = kDefaultSize;
  std::vector<uint32_t> c(n * n, 0), m(n * n, kWhite);
  auto inside = [](int x, int y) {  // top-down coordinates from the tip
    if (y < 0 || x < 0) return false;
    if (y <= 12) return x <= y;                      // the triangle
    return y <= 17 && x >= 4 && x <= 7 && x <= y - 6;  // the tail
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int ax = x - kDefaultHotspot, ay = y - kDefaultHotspot;
      if (!inside(ax, ay)) continue;
      const bool edge = !inside(ax - 1, ay) || !inside(ax + 1, ay) || !inside(ax, ay - 1) ||
                        !inside(ax, ay + 1);
      const size_t i = static_cast<size_t>(n - 1 - y) * n + x;  // bottom-up
      c[i] = edge ? 0x00101010 : 0x00F0F0F0;
      m[i] = 0;
    }
  return ConvertTo24(c.data(), m.data(), n, n);
}

}  // namespace

std::vector<uint8_t> ConvertTo24(const uint32_t* c, const uint32_t* m, int width, int height) {
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> out(stride * static_cast<size_t>(height), 0);
  const size_t n = static_cast<size_t>(width) * height;
  bool alpha = false;
  for (size_t i = 0; i < n && !alpha; ++i) alpha = A(c[i]) != 0;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = out.data() + stride * y;
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      const uint32_t cp = c[i], mp = m[i];
      uint8_t* px = row + 3 * x;
      if (alpha) {
        if (A(cp) >= 128) {
          px[0] = B(cp);
          px[1] = G(cp);
          px[2] = R(cp) == 255 ? 247 : R(cp);
        } else {
          px[0] = px[1] = px[2] = 255;
        }
      } else {
        px[0] = B(cp) ^ B(mp);
        px[1] = G(cp) ^ G(mp);
        px[2] = R(cp) == 255 ? (R(mp) ^ 0xF7) : (R(cp) ^ R(mp));
      }
    }
  }
  return out;
}

const std::vector<uint8_t>& DefaultCursorData() {
  static const std::vector<uint8_t> data = [] {
    const std::vector<uint8_t> raw = DefaultPicture();
    return Compress(raw, raw.size()).value_or(std::vector<uint8_t>{});
  }();
  return data;
}

std::optional<CursorPicture> PictureOf(const plat::screen::CursorImage& image) {
  CursorPicture pic;
  const int64_t pixels = int64_t{image.width} * image.height;
  if (pixels > kMaxCursorPixels) {
    TraceMessage("Out of Cursor Size, cursor: width=%d height=%d", image.width, image.height);
    pic.picWidth = pic.picHeight = kDefaultSize;
    pic.hotspotX = pic.hotspotY = kDefaultHotspot;
    pic.data = DefaultCursorData();
    if (pic.data.empty()) return std::nullopt;
    return pic;
  }
  if (pixels == 0 || image.argb.size() < static_cast<size_t>(pixels)) {
    TraceMessage("Get CursorBitmap Error, ret = %d", 0);
    return std::nullopt;
  }
  const int w = image.width, h = image.height;
  std::vector<uint32_t> c(static_cast<size_t>(pixels)), m(static_cast<size_t>(pixels));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = image.argb[static_cast<size_t>(y) * w + x];
      const size_t i = static_cast<size_t>(h - 1 - y) * w + x;  // rows bottom-up
      c[i] = p;
      m[i] = A(p) ? 0 : kWhite;
    }
  const std::vector<uint8_t> raw = ConvertTo24(c.data(), m.data(), w, h);
  auto data = Compress(raw, static_cast<size_t>(pixels) * 4);
  if (!data) {
    TraceMessage("Zip CursorBitmap Error");
    return std::nullopt;
  }
  pic.picWidth = image.width;
  pic.picHeight = image.height;
  pic.hotspotX = image.hotspotX;
  pic.hotspotY = image.hotspotY;
  pic.data = std::move(*data);
  return pic;
}

}  // namespace cursortrack

CursorTrack::CursorTrack(CStreamBuffer& queue, CursorPicturePool& pool, Area area,
                         void (*setError)(int))
    : queue_(queue), pool_(pool), area_(area), setError_(setError) {}

uint16_t CursorTrack::Capture(const plat::screen::CursorImage& image, uint64_t handle) {
  std::optional<CursorPicture> pic = cursortrack::PictureOf(image);
  if (!pic) {
    if (setError_) setError_(ENCODER_CURSOR_PICTURE);
    return 0;
  }
  pic->handle = handle;
  const int index = pool_.Add(std::move(*pic));
  if (index < 0) {
    TraceMessage("CursorPicPool realloc error");
    if (setError_) setError_(ENCODER_INIT_FAILED);
    return 0;
  }
  return static_cast<uint16_t>(index);
}

void CursorTrack::Sample(int32_t t, const plat::screen::CursorImage* image) {
  if (!image) return;
  const bool hidden = image->x < area_.left || image->x > area_.right || image->y < area_.top ||
                      image->y > area_.bottom;
  if (hidden) {
    if (lastHandle_ != 0) {
      lastHandle_ = 0;
      Queue({t, 0, 0, 1, 0});
    }
    return;
  }
  const auto x = static_cast<int16_t>(image->x - area_.left);
  const auto y = static_cast<int16_t>(image->y - area_.top);
  // Serial 0 is a real shape on X11; handles start at 1 so that 0 stays "hidden".
  const uint64_t handle = image->serial + 1;
  if (static_cast<int64_t>(handle) != lastHandle_) {
    lastHandle_ = static_cast<int64_t>(handle);
    int index = pool_.FindHandle(handle);
    if (index < 0) index = Capture(*image, handle);
    lastX_ = x;
    lastY_ = y;
    Queue({t, x, y, 1, static_cast<uint16_t>(index)});
    return;
  }
  if (x == lastX_ && y == lastY_ && x >= 0 && y >= 0) return;
  lastX_ = x;
  lastY_ = y;
  Queue({t, x, y, 0, 0});
}

void CursorTrack::Queue(const CursorNode& node) {
  if (held_) {
    // Everything later is folded into the held picture node.
    held_->timeMs = node.timeMs;
    held_->x = node.x;
    held_->y = node.y;
    if (node.hasPicture) {
      held_->hasPicture = node.hasPicture;
      held_->poolIndex = node.poolIndex;
    }
    if (queue_.Write(&*held_, sizeof(CursorNode))) {
      TraceMessage("kCursor->Write((LPBYTE)&LastCursorNode, sizeof(CURSOR_NODE)) != 0");
      held_.reset();
    }
    return;
  }
  if (queue_.Write(&node, sizeof node)) return;
  TraceMessage("kCursor->Write((LPBYTE)csrNode, sizeof(CURSOR_NODE)) == 0");
  if (node.hasPicture) held_ = node;
}
