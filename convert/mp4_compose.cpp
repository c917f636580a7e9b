#include "convert/mp4_compose.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "convert/cursor_file.h"
#include "convert/media_index.h"
#include "convert/optimize_exports.h"
#include "convert/picture_ops.h"
#include "core/format/cursor_picture.h"
#include "core/format/record_reader.h"
#include "core/picture/picture_convert.h"
#include "plat/base/byte_order.h"

namespace convert {
namespace {

std::mutex gAreaLock;
VideoAreaSetting gArea;

constexpr size_t kCameraBuffer = 614400;
constexpr uint32_t kMaxCursorSide = 1024;
constexpr int32_t kLookAheadMs = 500;

}  // namespace

VideoAreaSetting GetVideoArea() {
  std::lock_guard<std::mutex> g(gAreaLock);
  return gArea;
}

void ResetVideoArea() {
  std::lock_guard<std::mutex> g(gAreaLock);
  gArea = VideoAreaSetting{};
}

void FlipRows(uint8_t* pixels, int height, int rowBytes) {
  std::vector<uint8_t> tmp(static_cast<size_t>(rowBytes));
  for (int a = 0, b = height - 1; a < b; ++a, --b) {
    uint8_t* ra = pixels + static_cast<size_t>(a) * rowBytes;
    uint8_t* rb = pixels + static_cast<size_t>(b) * rowBytes;
    std::memcpy(tmp.data(), ra, rowBytes);
    std::memcpy(ra, rb, rowBytes);
    std::memcpy(rb, tmp.data(), rowBytes);
  }
}

void SwapRedBlue(uint8_t* pixels, int width, int height, int rowBytes) {
  for (int r = 0; r < height; ++r) {
    uint8_t* p = pixels + static_cast<size_t>(r) * rowBytes;
    for (int i = 0; i < width; ++i) std::swap(p[i * 3], p[i * 3 + 2]);
  }
}

int ChooseFittingMode(int w, int h, int W, int H) {
  if (w == W && h == H) return 0;
  if (w - W >= 0 && w - W <= 3 && h - H >= 0 && h - H <= 3) return 2;
  return 1;
}

void DrawCursorPicture(int width, int height, int rowBytes, int x, int y, const uint8_t* cursor, uint8_t* picture,
                       int pw, int ph) {
  if (x < 0 || y < 0 || !cursor) return;
  for (int r = 0; r < height && y + r < ph; ++r) {
    const uint8_t* src = cursor + static_cast<size_t>(r) * rowBytes;
    uint8_t* dst = picture + (static_cast<size_t>(ph - 1 - (y + r)) * pw + x) * 3;
    for (int c = 0; c < width && x + c < pw; ++c) {
      const uint8_t* s = src + c * 3;
      if (s[0] == 0xFF && s[1] == 0xFF && s[2] == 0xFF) continue;  // white is transparent
      std::memcpy(dst + c * 3, s, 3);
    }
  }
}

bool FindCursorPictureAhead(const RecordsAhead& ahead, int32_t timeMs) {
  // Only a few records are looked at: a small buffer.
  zq::RecordReader r(ahead.file, ahead.from, ahead.limit, 64 * 1024);
  r.PassUnknownTags();
  for (zq::RecordInfo info; r.Next(info);) {
    const uint8_t tag = info.tag;
    const bool timed = tag == CURSOR_PIC || tag == CURSOR || tag == VIDEX || tag == VIDEO || tag == AUDIO ||
                       tag == FRAME;
    if (!timed) continue;
    const int32_t dt = static_cast<int32_t>(static_cast<uint32_t>(info.timeMs) - static_cast<uint32_t>(timeMs));
    if (tag == CURSOR_PIC) return dt <= kLookAheadMs;
    if (dt > kLookAheadMs) break;
  }
  return false;
}

Mp4Composer::Mp4Composer(int W, int H, size_t pictureBytes, bool realCursor)
    : W_(W), H_(H), realCursor_(realCursor) {
  fitted_.assign(pictureBytes, 0);
  compose_.assign(pictureBytes, 0);
  encoder_.assign(static_cast<size_t>(W) * H * 3, 0);
  fitted_pic_ = {0, {}, fitted_.data(), fitted_.size()};
  compose_pic_ = {0, {}, compose_.data(), compose_.size()};
  SetRect(fitted_pic_, 0, 0, W - 1, H - 1);
}

void Mp4Composer::ChooseFitting(int w, int h) {
  mode_ = ChooseFittingMode(w, h, W_, H_);
  if (mode_ == 1 && zqLib_.Load("libzqLib.so") == plat::BindStatus::Ok) zqLib_.Bind("ResizeAndSharpen", sharpen_);
}

void Mp4Composer::SetUpCamera(const ZQ_Header& header, const VideoAreaSetting& area) {
  if (!(header.attributes & zq::kAttrCameraMask) || !area.enabled) return;
  // The area is drawn from a buffer of its own: one larger than that is left out.
  if (area.width <= 0 || area.height <= 0 || static_cast<size_t>(area.width) * area.height * 3 > kCameraBuffer)
    return;
  auto dec = std::make_unique<CXvidDecoder>();
  if (!dec->Initialize()) return;
  xvid_ = std::move(dec);
  camPic_.assign(kCameraBuffer, 0);
  camArea_.assign(kCameraBuffer, 0);
  camTmp_.assign(kCameraBuffer, 0);
  area_ = area;
  if (area_.top == -1 || area_.left == -1) {
    area_.top = 0;
    area_.left = W_ - area_.width;
  }
  camW_ = camH_ = 0;
}

bool Mp4Composer::LoadDefaultCursor(const std::string& iconsFolder) {
  const std::string path = iconsFolder + "/icons/cursor.gif";
  DebugLog("curFilename = %s", path.c_str());
  CursorPicture& d = default_;
  if (!ReadRgbPicture(path, d.width, d.height, d.pixels)) return false;
  d.rowBytes = d.width * 3;
  SwapRedBlue(d.pixels.data(), d.width, d.height, d.rowBytes);
  return true;
}

void Mp4Composer::OnKeyPicture(const zqIndex& entry) {
  current_ = hidden_ = -1;
  if (!xvid_) return;
  waiting_ = true;
  switch (entry.cameraFlags & zq::kIndexCameraMask) {
    case 4: camW_ = 320, camH_ = 240; break;
    case 2: camW_ = 240, camH_ = 180; break;
    case 1: camW_ = 160, camH_ = 120; break;
    default:
      camW_ = camH_ = 0;
      std::fill(camPic_.begin(), camPic_.end(), 0);
  }
}

void Mp4Composer::FitPicture(const BlockPicture& cur) {
  const int w = PictureWidth(cur), h = PictureHeight(cur);
  BlockPicture& f = fitted_pic_;
  if (keepSize_ && (w != W_ || h != H_)) {
    if (w > W_ || h > H_ || static_cast<size_t>(w) * h * 3 > std::min(f.capacity, cur.capacity)) return;
    std::memcpy(f.pixels, cur.pixels, static_cast<size_t>(w) * h * 3);
    SetRect(f, 0, 0, w - 1, h - 1);
    sx_ = sy_ = 1;
    changed = true;
    return;
  }
  if (w == W_ && h == H_) {
    if (static_cast<size_t>(w) * h * 3 > std::min(f.capacity, cur.capacity)) return;
    std::memcpy(f.pixels, cur.pixels, static_cast<size_t>(w) * h * 3);
    SetRect(f, 0, 0, w - 1, h - 1);
    sx_ = sy_ = 1;
    changed = true;
    return;
  } else if (mode_ == 1) {
    if (sharpen_) {
      sharpen_(cur.pixels, w, h, w * 3, f.pixels, W_, H_, W_ * 3, 0.4, 1.0, 1.0, 0.0);
      SetRect(f, 0, 0, W_ - 1, H_ - 1);
    } else {
      f.block = cur.block;
      ResizePictureRegion(f, cur, W_, H_);
    }
    sx_ = static_cast<double>(W_) / w;
    sy_ = static_cast<double>(H_) / h;
  } else if (mode_ == 2 && w - W_ >= 0 && w - W_ <= 3 && h - H_ >= 0 && h - H_ <= 3) {
    for (int r = 0; r < H_; ++r)
      std::memcpy(f.pixels + static_cast<size_t>(r) * W_ * 3, cur.pixels + static_cast<size_t>(r) * w * 3,
                  static_cast<size_t>(W_) * 3);
    SetRect(f, 0, 0, W_ - 1, H_ - 1);
    sx_ = sy_ = 1;
  } else {
    int32_t fw = 0, fh = 0;
    picture::FitSizeKeepAspect(W_, H_, w, h, fw, fh);
    fw = std::clamp(fw, 1, W_);
    fh = std::clamp(fh, 1, H_);
    f.block = cur.block;
    ResizePictureRegion(f, cur, fw, fh);
    sx_ = static_cast<double>(fw) / w;
    sy_ = static_cast<double>(fh) / h;
  }
  changed = true;
}

void Mp4Composer::OnCursorPosition(int16_t x, int16_t y) {
  if (realCursor_) {
    const bool has = current_ >= 0 && current_ < 100;
    x_ = x - (has ? table_[current_].hotX : 0);
    y_ = y - (has ? table_[current_].hotY : 0);
  } else {
    x_ = x;
    y_ = y;
  }
  changed = true;
}

void Mp4Composer::OnCursorPicture(const uint8_t* p, size_t length, int32_t timeMs, const RecordsAhead& ahead) {
  forced_ = false;
  if (length < 6) return;
  const int16_t x = plat::LoadLe<int16_t>(p), y = plat::LoadLe<int16_t>(p + 2);
  const int16_t number = plat::LoadLe<int16_t>(p + 4);
  if (number < 0 || number >= 100) return;  // no such table entry
  current_ = number;
  // Longer than the 15-byte reference form: the picture itself follows.
  if (length > 6) {
    if (length < sizeof(CursorPicInfo)) {
      hidden_ = number;
    } else {
      CursorPicture& e = table_[number];
      CursorPicInfo info;
      zq::ReadCursorPicInfo(p, length, info);
      e.hotX = static_cast<int16_t>(info.hotspotX);
      e.hotY = static_cast<int16_t>(info.hotspotY);
      zq::CursorImage image;
      if (info.picWidth == zq::kHiddenCursorWidth) {
        hidden_ = number;
        e.pixels.clear();
      } else if (!zq::UnpackCursorPicture(p, length, image, kMaxCursorSide)) {
        DebugLog("decode curpic error!");
        hidden_ = number;
        e.pixels.clear();
      } else {
        e.width = image.width;
        e.height = image.height;
        e.rowBytes = static_cast<int>(image.rowBytes);
        e.pixels = std::move(image.rows);
      }
    }
  }
  if (current_ == hidden_) {
    if (!realCursor_) forced_ = FindCursorPictureAhead(ahead, timeMs);
  } else {
    OnCursorPosition(x, y);
  }
  changed = true;
}

bool Mp4Composer::cursorShown() const { return current_ != hidden_ || forced_; }

void Mp4Composer::OnCamera(bool key, const uint8_t* data, size_t length) {
  if (!xvid_ || (waiting_ && !key)) return;
  waiting_ = false;
  if (key) std::fill(camPic_.begin(), camPic_.end(), 0);
  if (length < 2 || length > INT32_MAX) return;
  // With the spare buffer the rows arrive bottom row first, as ours are.
  const int n = xvid_->DecodeBgr(data, static_cast<int>(length), camPic_.data(), camPic_.size(), camTmp_.data());
  if (n <= 0) return;  // nothing decoded: the last picture stays
  camW_ = xvid_->width();
  camH_ = xvid_->height();
  changed = true;
}

void Mp4Composer::ComposeInto(uint8_t* enc) {
  const int fw = PictureWidth(fitted_pic_), fh = PictureHeight(fitted_pic_);
  const CursorPicture* c = nullptr;
  if (cursorShown()) {
    if (!realCursor_) c = &default_;
    else if (current_ >= 0 && current_ < 100) c = &table_[current_];
    if (c && c->pixels.empty()) c = nullptr;
  }
  const int x = static_cast<int>(x_ * sx_), y = static_cast<int>(y_ * sy_);
  // Every picture stays bottom row first, B, G, R, as the decoder and the
  // encoder hold them; a smaller picture is centred on black.
  const size_t bytes = encoder_.size();
  if (fw == W_ && fh == H_) {
    std::memcpy(enc, fitted_pic_.pixels, bytes);
    if (c) DrawCursorPicture(c->width, c->height, c->rowBytes, x, y, c->pixels.data(), enc, W_, H_);
  } else {
    CopyPicture(24, fw, fh, compose_pic_, fitted_pic_);
    if (c) DrawCursorPicture(c->width, c->height, c->rowBytes, x, y, c->pixels.data(), compose_pic_.pixels, fw, fh);
    std::memset(enc, 0, bytes);
    const int ox = (W_ - fw) / 2, oy = (H_ - fh) / 2;
    // Row r from the top of the picture goes to row oy + r from the top.
    for (int r = 0; r < fh; ++r)
      std::memcpy(enc + (static_cast<size_t>(H_ - 1 - (oy + r)) * W_ + ox) * 3,
                  compose_pic_.pixels + static_cast<size_t>(fh - 1 - r) * fw * 3, static_cast<size_t>(fw) * 3);
  }

  if (!xvid_ || camW_ <= 0 || camH_ <= 0) return;
  const int aw = area_.width, ah = area_.height;
  BlockPicture cam{0, {}, camPic_.data(), camPic_.size()};
  SetRect(cam, 0, 0, camW_ - 1, camH_ - 1);
  BlockPicture areaPic{0, {}, camArea_.data(), camArea_.size()};
  if (camW_ == aw && camH_ == ah) {
    CopyPicture(24, aw, ah, areaPic, cam);
  } else {
    areaPic.block = cam.block;
    if (!ResizePictureRegion(areaPic, cam, aw, ah)) return;
  }
  const int col = area_.left, row = H_ - area_.top - ah;
  if (col < 0 || row < 0 || col + aw > W_ || row + ah > H_) return;  // does not fit: left out
  for (int r = 0; r < ah; ++r)
    std::memcpy(enc + (static_cast<size_t>(row + r) * W_ + col) * 3, camArea_.data() + static_cast<size_t>(r) * aw * 3,
                static_cast<size_t>(aw) * 3);
}

}  // namespace convert

extern "C" int32_t SetVideoAreaInMp4(int32_t width, int32_t height, int32_t top, int32_t left) {
  std::lock_guard<std::mutex> g(convert::gAreaLock);
  convert::gArea = {width != 0 && height != 0 ? 1 : 0, width, height, top, left};
  return top;
}

extern "C" int32_t SetVideoAreaInWmv(int32_t width, int32_t height, int32_t top, int32_t left) {
  return SetVideoAreaInMp4(width, height, top, left);
}

extern "C" int32_t GetVideoMinDim(const char* path, int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!path) return -1;
  zq::StdFile f(path, "rb");
  if (!f) return -1;
  auto m = convert::LoadMediaIndex(f.get());
  if (!m) return -1;
  if (!(m->header().attributes & zq::kAttrCameraMask)) return 0;
  int32_t w = 320, h = 240;
  for (int32_t i = 0; i < m->count(); ++i) {
    const int code = m->entries[i].cameraFlags & zq::kIndexCameraMask;
    if (code == 2 && w > 240) w = 240, h = 180;
    if (code == 1 && w > 160) w = 160, h = 120;
  }
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}
