#include "moving_picture_fixture.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

#include "core/format/jpeg_component.h"
#include "core/format/media_format.h"
#include "ext/zqtj/zqtj.h"

namespace convtest {
namespace {

template <typename T>
void Put(std::string& s, const T& v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string Zlib(const std::vector<uint8_t>& p) {
  uLongf n = compressBound(static_cast<uLong>(p.size()));
  std::string s(n, '\0');
  compress2(reinterpret_cast<Bytef*>(s.data()), &n, p.data(), static_cast<uLong>(p.size()), 6);
  s.resize(n);
  return s;
}

// A desktop behind the video: B, G, R, bottom row first.
std::vector<uint8_t> Desktop(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) p[(size_t(y) * w + x) * 3 + c] = uint8_t(60 + c * 40 + (x / 32 + y / 24) % 2 * 50);
  return p;
}

// A frame of the video: smooth colours that move with t and a bright ball.
std::vector<uint8_t> Video(int w, int h, uint32_t t) {
  std::vector<uint8_t> p(size_t(w) * h * 3);
  const double bx = 30 + (t / 8) % (w - 60), by = h / 2 + h / 4 * std::sin(t / 300.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool ball = (x - bx) * (x - bx) + (y - by) * (y - by) < 400;
      for (int c = 0; c < 3; ++c)
        p[(size_t(y) * w + x) * 3 + c] =
            ball ? 240 : uint8_t(128 + 80 * std::sin((x * (c + 1) + y * 2 + t / 4.0 * (c + 2)) / 37.0));
    }
  return p;
}

class Builder {
 public:
  Builder(int w, int h) : w_(w), h_(h) {
    header_.version = zq::kVersion;
    header_.bitsPerPixel = 24;
    header_.width = uint16_t(w);
    header_.height = uint16_t(h);
    std::memcpy(header_.codec.audioCodec, "Opus", 4);
  }
  void Frame(uint32_t t, uint8_t kind, uint8_t flags, int l, int top, int w, int h, const std::string& data) {
    std::string p;
    Put(p, t);
    Put(p, ScreenBlock{24, 0, kind, flags, uint16_t(l), uint16_t(top), uint16_t(l + w - 1), uint16_t(top + h - 1)});
    Record(FRAME, p + data);
  }
  // A whole-screen key frame with its entry and (hidden) cursor picture.
  void Key(uint32_t t) {
    index_.push_back(zqIndex{t, uint32_t(zq::kHeaderSize + body_.size()), 0, 0, 0, 24, uint16_t(w_), uint16_t(h_), 0, 0});
    Frame(t, ZQ_COMPRESS_ZLIB, zq::kBlockKeyFrame, 0, 0, w_, h_, Zlib(Desktop(w_, h_)));
    std::string p;
    Put(p, t);
    Put(p, CursorPicInfo{5, 5, 0, zq::kHiddenCursorWidth, 0, 0, 0});
    Record(CURSOR_PIC, p);
  }
  void Audio(uint32_t t) {
    std::string p;
    Put(p, t);
    p += std::string(40, char(t));
    Record(AUDIO, p);
  }
  void Cursor(uint32_t t, int16_t x, int16_t y) {
    std::string p;
    Put(p, t);
    Put(p, CursorPos{x, y});
    Record(CURSOR, p);
  }
  std::string Build(uint32_t duration) const {
    ZQ_Header h = header_;
    h.durationMs = duration;
    std::string body = body_;
    body.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
    h.endOfData = zq::kHeaderSize + body.size();
    h.indexCount = int32_t(index_.size());
    for (size_t i = 0; i < index_.size() && i < 200; ++i) h.index[i] = index_[i];
    std::string out;
    Put(out, h);
    return out + body;
  }

 private:
  void Record(uint8_t tag, const std::string& p) {
    body_ += char(tag);
    Put(body_, uint32_t(5 + p.size()));
    body_ += p;
  }
  int w_, h_;
  ZQ_Header header_{};
  std::vector<zqIndex> index_;
  std::string body_;
};

}  // namespace

std::string MovingPictureRecording(const MovingPictureShape& s) {
  zqcore::JpegComponent jpeg;
  if (jpeg.Load(zqcore::JpegComponent::Side::Compress) != plat::BindStatus::Ok) return {};
  Builder r(s.width, s.height);
  for (uint32_t t = 0; t < s.durationMs; t += 64) {
    if (t % s.keyEveryMs == 0) r.Key(t);
    for (const VideoRun& v : s.runs) {
      if (t < v.from || t > v.to) continue;
      const bool small = v.jitter && (t / 64) % 2 == 1;
      const int w = s.videoWidth - (small ? 8 : 0), h = s.videoHeight - (small ? 8 : 0);
      const std::vector<uint8_t> px = Video(w, h, t);
      std::string j(px.size() + 4096, '\0');
      j.resize(jpeg.Compress(px.data(), w, h, ZQTJ_PF_BGR, reinterpret_cast<uint8_t*>(j.data()), j.size()));
      if (j.empty()) return {};
      r.Frame(t, ZQ_COMPRESS_JPEG, 0, v.left + (small ? 4 : 0), v.top + (small ? 4 : 0), w, h, j);
    }
    if (t == s.changeMs)
      r.Frame(t, ZQ_COMPRESS_ZLIB, 0, s.width - 140, s.height - 80, 64, 32,
              Zlib(std::vector<uint8_t>(64 * 32 * 3, 20)));
    r.Audio(t);
    r.Cursor(t + 32, int16_t(t / 16), 7);
  }
  return r.Build(s.durationMs);
}

}  // namespace convtest
