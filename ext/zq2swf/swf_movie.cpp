#include "ext/zq2swf/swf_movie.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "ext/zq2swf/zq2swf.h"

namespace zq2swf {
namespace {

constexpr int kTwips = 20;
constexpr int kCursorDepth = 16000;
constexpr size_t kMaxMp3Bytes = 256u << 20;
enum : int {
  kEnd = 0, kShowFrame = 1, kDefineShape = 2, kSetBackground = 9, kSoundStreamBlock = 19,
  kDefineBitsJpeg2 = 21, kDefineBitsLossless = 20, kPlaceObject2 = 26, kRemoveObject2 = 28, kDefineBitsLossless2 = 36,
  kDefineSprite = 39, kSoundStreamHead2 = 45,
};

class Bits {
 public:
  void Put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
      if (++used_ == 8) Flush();
    }
  }
  void PutSigned(int32_t v, int n) { Put(static_cast<uint32_t>(v) & ((n == 32) ? ~0u : ((1u << n) - 1)), n); }
  void Align() {
    if (used_) {
      acc_ = static_cast<uint8_t>(acc_ << (8 - used_));
      Flush();
    }
  }
  std::vector<uint8_t> bytes;

 private:
  void Flush() {
    bytes.push_back(acc_);
    acc_ = 0;
    used_ = 0;
  }
  uint8_t acc_ = 0;
  int used_ = 0;
};

// Bits a signed value needs.
int SignedBits(int32_t v) {
  int n = 1;
  while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1)))) ++n;
  return n;
}

void PutRect(Bits& b, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const int n = std::max({SignedBits(x0), SignedBits(x1), SignedBits(y0), SignedBits(y1)});
  b.Put(static_cast<uint32_t>(n), 5);
  b.PutSigned(x0, n);
  b.PutSigned(x1, n);
  b.PutSigned(y0, n);
  b.PutSigned(y1, n);
  b.Align();
}

// A matrix of a scale (16.16, 0: none) and a translation in twips.
void PutMatrix(Bits& b, int32_t scale, int32_t tx, int32_t ty) {
  b.Put(scale ? 1 : 0, 1);
  if (scale) {
    const int n = SignedBits(scale);
    b.Put(static_cast<uint32_t>(n), 5);
    b.PutSigned(scale, n);
    b.PutSigned(scale, n);
  }
  b.Put(0, 1);  // no rotation
  const int n = std::max(SignedBits(tx), SignedBits(ty));
  b.Put(static_cast<uint32_t>(n), 5);
  b.PutSigned(tx, n);
  b.PutSigned(ty, n);
  b.Align();
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

void Append(std::vector<uint8_t>& v, const std::vector<uint8_t>& w) { v.insert(v.end(), w.begin(), w.end()); }

int SoundRateCode(int rate) {
  switch (rate) {
    case 5512: return 0;
    case 11025: return 1;
    case 22050: return 2;
    case 44100: return 3;
    default: return -1;
  }
}

}  // namespace

bool ReadMp3(const std::string& path, Mp3Stream& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > kMaxMp3Bytes) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.data.resize(size);
  const bool read = std::fread(out.data.data(), 1, size, f) == size;
  std::fclose(f);
  if (!read) return false;
  static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  static const int kKbps[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                   {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
  const uint8_t* d = out.data.data();
  size_t pos = 0;
  if (size >= 10 && std::memcmp(d, "ID3", 3) == 0)
    pos = 10 + ((size_t{d[6]} & 0x7F) << 21 | (size_t{d[7]} & 0x7F) << 14 | (size_t{d[8]} & 0x7F) << 7 | (d[9] & 0x7F));
  out.frames.clear();
  while (pos + 4 <= size) {
    const uint8_t* h = d + pos;
    const int version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (h[1] >> 1) & 3, br = h[2] >> 4, sr = (h[2] >> 2) & 3;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || version == 1 || layer != 1 || br == 0 || br == 15 || sr == 3) {
      ++pos;  // not a frame head: resynchronise
      continue;
    }
    const bool mpeg1 = version == 3;
    const int rate = kRates[mpeg1 ? 0 : version == 2 ? 1 : 2][sr];
    const int kbps = kKbps[mpeg1 ? 0 : 1][br];
    const size_t len = static_cast<size_t>((mpeg1 ? 144 : 72) * kbps * 1000 / rate + ((h[2] >> 1) & 1));
    if (pos + len > size) break;
    if (out.frames.empty()) {
      out.sampleRate = rate;
      out.channels = (h[3] >> 6) == 3 ? 1 : 2;
      out.samplesPerFrame = mpeg1 ? 1152 : 576;
    } else if (rate != out.sampleRate) {
      ++pos;
      continue;
    }
    out.frames.emplace_back(pos, len);
    pos += len;
  }
  return !out.frames.empty();
}

bool SwfMovie::Init(const std::string& path, int width, int height) {
  Abort();
  if (width <= 0 || height <= 0 || width > 8191 || height > 8191) return false;
  path_ = path;
  part_ = path + ".part";
  W_ = width;
  H_ = height;
  f_ = std::fopen(part_.c_str(), "wb");
  if (!f_) return false;
  ok_ = true;
  frames_ = 0;
  nextId_ = nextDepth_ = 1;
  cursorPlaced_ = false;
  cursorSprite_ = 0;
  cursor_ = {};
  sound_ = {};
  soundFrame_ = 0;
  soundSamples_ = 0;
  moves_.clear();
  Bits b;
  PutRect(b, 0, W_ * kTwips, 0, H_ * kTwips);
  std::vector<uint8_t> head = {'F', 'W', 'S', 8, 0, 0, 0, 0};
  Append(head, b.bytes);
  Put16(head, kFrameRate << 8);
  Put16(head, 0);
  ok_ = std::fwrite(head.data(), 1, head.size(), f_) == head.size();
  return Tag(kSetBackground, {0, 0, 0}) && ok_;
}

bool SwfMovie::Tag(int code, const std::vector<uint8_t>& body) {
  if (!f_ || !ok_) return false;
  std::vector<uint8_t> h;
  if (body.size() < 0x3F) {
    Put16(h, static_cast<uint32_t>(code << 6) | static_cast<uint32_t>(body.size()));
  } else {
    Put16(h, static_cast<uint32_t>(code << 6) | 0x3F);
    const uint32_t n = static_cast<uint32_t>(body.size());
    Put16(h, n & 0xFFFF);
    Put16(h, n >> 16);
  }
  ok_ = std::fwrite(h.data(), 1, h.size(), f_) == h.size() &&
        (body.empty() || std::fwrite(body.data(), 1, body.size(), f_) == body.size());
  return ok_;
}

bool SwfMovie::SetSound(const std::string& mp3Path) {
  if (!f_ || frames_ > 0 || !sound_.frames.empty()) return false;
  Mp3Stream s;
  if (!ReadMp3(mp3Path, s) || SoundRateCode(s.sampleRate) < 0) return false;
  const int code = SoundRateCode(s.sampleRate);
  const uint8_t format = static_cast<uint8_t>(code << 2 | 2 | (s.channels == 2 ? 1 : 0));
  std::vector<uint8_t> body = {format, static_cast<uint8_t>(2 << 4 | format)};
  Put16(body, static_cast<uint32_t>(s.sampleRate / kFrameRate));
  Put16(body, 0);  // latency seek
  sound_ = std::move(s);
  return Tag(kSoundStreamHead2, body);
}

// Pixels as 0, R, G, B (or premultiplied A, R, G, B with white clear), zlib-packed.
bool SwfMovie::DefineBitmap(const RgbPicture& p, int id, bool alpha) {
  std::vector<uint8_t> px(static_cast<size_t>(p.width) * p.height * 4);
  for (size_t i = 0, n = static_cast<size_t>(p.width) * p.height; i < n; ++i) {
    const uint8_t* s = &p.rgb[i * 3];
    const bool clear = alpha && s[0] == 255 && s[1] == 255 && s[2] == 255;
    px[i * 4] = alpha ? (clear ? 0 : 255) : 0;
    for (int c = 0; c < 3; ++c) px[i * 4 + 1 + c] = clear ? 0 : s[c];
  }
  uLongf packed = compressBound(static_cast<uLong>(px.size()));
  std::vector<uint8_t> body;
  Put16(body, static_cast<uint32_t>(id));
  body.push_back(5);
  Put16(body, static_cast<uint32_t>(p.width));
  Put16(body, static_cast<uint32_t>(p.height));
  const size_t at = body.size();
  body.resize(at + packed);
  if (compress2(body.data() + at, &packed, px.data(), static_cast<uLong>(px.size()), 6) != Z_OK) return ok_ = false;
  body.resize(at + packed);
  return Tag(alpha ? kDefineBitsLossless2 : kDefineBitsLossless, body);
}

// A w x h rectangle filled with the bitmap, pixel for pixel.
bool SwfMovie::DefineBitmapShape(int id, int bitmapId, int w, int h) {
  std::vector<uint8_t> body;
  Put16(body, static_cast<uint32_t>(id));
  Bits b;
  PutRect(b, 0, w * kTwips, 0, h * kTwips);
  Append(body, b.bytes);
  body.push_back(1);     // one fill style
  body.push_back(0x43);  // clipped bitmap, not smoothed
  Put16(body, static_cast<uint32_t>(bitmapId));
  Bits m;
  PutMatrix(m, kTwips << 16, 0, 0);
  Append(body, m.bytes);
  body.push_back(0);  // no line styles
  Bits s;
  s.Put(1, 4);  // fill bits
  s.Put(0, 4);  // line bits
  s.Put(0, 1);  // style change: fill style 1, move to 0, 0
  s.Put(0b00101, 5);
  s.Put(1, 5);
  s.PutSigned(0, 1);
  s.PutSigned(0, 1);
  s.Put(1, 1);
  const int n = std::max(SignedBits(w * kTwips), SignedBits(h * kTwips));
  auto edge = [&](bool vertical, int32_t delta) {
    s.Put(1, 1);  // edge
    s.Put(1, 1);  // straight
    s.Put(static_cast<uint32_t>(n - 2), 4);
    s.Put(0, 1);  // not general
    s.Put(vertical ? 1 : 0, 1);
    s.PutSigned(delta, n);
  };
  edge(false, w * kTwips);
  edge(true, h * kTwips);
  edge(false, -w * kTwips);
  edge(true, -h * kTwips);
  s.Put(0, 6);  // end of shape
  s.Align();
  Append(body, s.bytes);
  return Tag(kDefineShape, body);
}

bool SwfMovie::SetCursor(const RgbPicture& p) {
  if (!f_ || cursorSprite_ || !cursor_.rgb.empty() || p.rgb.empty()) return false;
  cursor_ = p;
  return true;
}

// Defined when first shown, so that the movie's first bitmap is a picture.
bool SwfMovie::DefineCursor() {
  const int bitmap = NewId(), shape = NewId(), sprite = NewId();
  if (!sprite) return ok_ = false;
  if (!DefineBitmap(cursor_, bitmap, true) || !DefineBitmapShape(shape, bitmap, cursor_.width, cursor_.height))
    return false;
  std::vector<uint8_t> body;
  Put16(body, static_cast<uint32_t>(sprite));
  Put16(body, 1);
  // The sprite's own tags: the shape on its depth 1, one frame.
  std::vector<uint8_t> place = {0x06, 1, 0};
  Put16(place, static_cast<uint32_t>(shape));
  Bits m;
  PutMatrix(m, 0, 0, 0);
  Append(place, m.bytes);
  Put16(body, kPlaceObject2 << 6 | static_cast<uint32_t>(place.size()));
  Append(body, place);
  Put16(body, kShowFrame << 6);
  Put16(body, kEnd << 6);
  cursorSprite_ = sprite;
  return Tag(kDefineSprite, body);
}

template <typename Define>
bool SwfMovie::Place(int w, int h, int frame, int x, int y, Define define) {
  if (!f_ || !ok_) return false;
  while (frames_ < frame)
    if (!EmitFrame()) return false;
  const bool covers = x <= 0 && y <= 0 && x + w >= W_ && y + h >= H_;
  if (covers) {
    // Everything below is hidden from now on: free its depths.
    for (int d = 1; d < nextDepth_; ++d) {
      std::vector<uint8_t> body;
      Put16(body, static_cast<uint32_t>(d));
      if (!Tag(kRemoveObject2, body)) return false;
    }
    nextDepth_ = 1;
  }
  const int bitmap = NewId(), shape = NewId();
  if (!bitmap || !shape || nextDepth_ >= kCursorDepth) return ok_ = false;  // the movie's limits
  if (!define(bitmap) || !DefineBitmapShape(shape, bitmap, w, h)) return false;
  std::vector<uint8_t> body = {0x06};
  Put16(body, static_cast<uint32_t>(nextDepth_++));
  Put16(body, static_cast<uint32_t>(shape));
  Bits m;
  PutMatrix(m, 0, x * kTwips, y * kTwips);
  Append(body, m.bytes);
  return Tag(kPlaceObject2, body);
}

bool SwfMovie::AddPicture(const RgbPicture& p, int frame, int x, int y) {
  return Place(p.width, p.height, frame, x, y, [&](int id) { return DefineBitmap(p, id, false); });
}

bool SwfMovie::AddJpeg(const JpegPicture& p, int frame, int x, int y) {
  return Place(p.width, p.height, frame, x, y, [&](int id) {
    std::vector<uint8_t> body;
    Put16(body, static_cast<uint32_t>(id));
    Append(body, p.data);
    return Tag(kDefineBitsJpeg2, body);
  });
}

bool SwfMovie::MoveCursor(int frame, int x, int y) {
  if (!f_ || !ok_) return false;
  moves_.push_back({std::max(frame, frames_), {x, y}});
  return true;
}

bool SwfMovie::EmitFrame() {
  if (frames_ >= kMaxFrames) return ok_ = false;
  // The last cursor move due by this frame.
  size_t due = 0;
  while (due < moves_.size() && moves_[due].first <= frames_) ++due;
  if (due > 0 && !cursor_.rgb.empty()) {
    if (!cursorSprite_ && !DefineCursor()) return false;
    const auto [x, y] = moves_[due - 1].second;
    std::vector<uint8_t> body = {static_cast<uint8_t>(cursorPlaced_ ? 0x05 : 0x06)};
    Put16(body, kCursorDepth);
    if (!cursorPlaced_) Put16(body, static_cast<uint32_t>(cursorSprite_));
    Bits m;
    PutMatrix(m, 0, x * kTwips, y * kTwips);
    Append(body, m.bytes);
    if (!Tag(kPlaceObject2, body)) return false;
    cursorPlaced_ = true;
  }
  moves_.erase(moves_.begin(), moves_.begin() + static_cast<std::ptrdiff_t>(due));
  // The sound that belongs up to the end of this frame.
  if (soundFrame_ < sound_.frames.size()) {
    const uint64_t until = static_cast<uint64_t>(frames_ + 1) * sound_.sampleRate / kFrameRate;
    std::vector<uint8_t> body(4, 0);
    uint32_t samples = 0;
    while (soundFrame_ < sound_.frames.size() && soundSamples_ < until) {
      const auto [at, len] = sound_.frames[soundFrame_++];
      body.insert(body.end(), sound_.data.begin() + static_cast<std::ptrdiff_t>(at),
                  sound_.data.begin() + static_cast<std::ptrdiff_t>(at + len));
      samples += static_cast<uint32_t>(sound_.samplesPerFrame);
      soundSamples_ += static_cast<uint64_t>(sound_.samplesPerFrame);
    }
    body[0] = static_cast<uint8_t>(samples);
    body[1] = static_cast<uint8_t>(samples >> 8);
    if (samples && !Tag(kSoundStreamBlock, body)) return false;
  }
  ++frames_;
  return Tag(kShowFrame, {});
}

bool SwfMovie::Finish() {
  if (!f_) return false;
  const uint64_t soundFrames =
      sound_.sampleRate ? (static_cast<uint64_t>(sound_.frames.size()) * sound_.samplesPerFrame * kFrameRate +
                           sound_.sampleRate - 1) / sound_.sampleRate
                        : 0;
  const int total = static_cast<int>(std::max<uint64_t>({soundFrames, static_cast<uint64_t>(frames_) + 1}));
  while (ok_ && frames_ < total) EmitFrame();
  Tag(kEnd, {});
  bool good = ok_;
  if (good) {
    const long length = std::ftell(f_);
    uint8_t len[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                      static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    Bits b;
    PutRect(b, 0, W_ * kTwips, 0, H_ * kTwips);
    uint8_t count[2] = {static_cast<uint8_t>(frames_), static_cast<uint8_t>(frames_ >> 8)};
    good = length > 0 && std::fseek(f_, 4, SEEK_SET) == 0 && std::fwrite(len, 1, 4, f_) == 4 &&
           std::fseek(f_, static_cast<long>(8 + b.bytes.size() + 2), SEEK_SET) == 0 &&
           std::fwrite(count, 1, 2, f_) == 2 && std::fflush(f_) == 0;
  }
  good = std::fclose(f_) == 0 && good;
  f_ = nullptr;
  std::error_code ec;
  if (good) std::filesystem::rename(part_, path_, ec);
  if (!good || ec) {
    std::filesystem::remove(part_, ec);
    return false;
  }
  return true;
}

void SwfMovie::Abort() {
  if (!f_) return;
  std::fclose(f_);
  f_ = nullptr;
  std::error_code ec;
  std::filesystem::remove(part_, ec);
}

}  // namespace zq2swf
