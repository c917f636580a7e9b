#include "swf_reader.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "ext/zq2swf/jpeg_file.h"

namespace swftest {
namespace {

class BitReader {
 public:
  BitReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  uint32_t U(int bits) {
    uint32_t v = 0;
    for (int i = 0; i < bits; ++i) {
      if (pos_ / 8 >= n_) {
        bad = true;
        return 0;
      }
      v = (v << 1) | ((p_[pos_ / 8] >> (7 - pos_ % 8)) & 1);
      ++pos_;
    }
    return v;
  }
  int32_t S(int bits) {
    const uint32_t v = U(bits);
    return bits && (v >> (bits - 1)) ? static_cast<int32_t>(v | ~((1u << bits) - 1)) : static_cast<int32_t>(v);
  }
  void Align() { pos_ = (pos_ + 7) / 8 * 8; }
  size_t Byte() const { return (pos_ + 7) / 8; }
  bool bad = false;

 private:
  const uint8_t* p_;
  size_t n_, pos_ = 0;
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads a matrix; returns the translation in pixels.
void Matrix(BitReader& b, int& x, int& y) {
  if (b.U(1)) {
    const int n = static_cast<int>(b.U(5));
    b.S(n), b.S(n);
  }
  if (b.U(1)) {
    const int n = static_cast<int>(b.U(5));
    b.S(n), b.S(n);
  }
  const int n = static_cast<int>(b.U(5));
  x = b.S(n) / 20;
  y = b.S(n) / 20;
  b.Align();
}

bool Place(const uint8_t* p, size_t n, std::map<int, Placed>& list) {
  if (n < 3) return false;
  const uint8_t flags = p[0];
  const int depth = U16(p + 1);
  size_t at = 3;
  Placed& e = list[depth];
  if (flags & 0x02) {
    if (at + 2 > n) return false;
    e.character = U16(p + at);
    at += 2;
  } else if (!(flags & 0x01)) {
    return false;
  }
  if (flags & 0x04) {
    BitReader b(p + at, n - at);
    Matrix(b, e.x, e.y);
    if (b.bad) return false;
  }
  return true;
}

}  // namespace

Movie ReadMovie(const std::string& path) {
  Movie m;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), {});
  if (d.size() < 21 || std::memcmp(d.data(), "FWS", 3) != 0) {
    m.error = "not an uncompressed movie";
    return m;
  }
  m.version = d[3];
  std::memcpy(&m.fileLength, &d[4], 4);
  BitReader rect(d.data() + 8, d.size() - 8);
  const int nb = static_cast<int>(rect.U(5));
  const int x0 = rect.S(nb), x1 = rect.S(nb), y0 = rect.S(nb), y1 = rect.S(nb);
  m.width = (x1 - x0) / 20;
  m.height = (y1 - y0) / 20;
  size_t at = 8 + rect.Byte();
  m.rate = d[at + 1];
  m.frameCount = U16(&d[at + 2]);
  at += 4;
  std::map<int, Placed> list;
  int defined = 0;
  while (at + 2 <= d.size()) {
    const uint16_t h = U16(&d[at]);
    at += 2;
    size_t len = h & 0x3F;
    const int code = h >> 6;
    if (len == 0x3F) {
      if (at + 4 > d.size()) break;
      uint32_t l;
      std::memcpy(&l, &d[at], 4);
      len = l;
      at += 4;
    }
    if (at + len > d.size()) {
      m.error = "tag past the end";
      return m;
    }
    const uint8_t* p = &d[at];
    at += len;
    switch (code) {
      case 0:
        if (at != d.size()) m.error = "bytes after the end tag";
        if (m.fileLength != d.size()) m.error = "wrong file length";
        return m;
      case 1:
        m.frames.push_back(list);
        m.blocksPerFrame.push_back(defined);
        defined = 0;
        break;
      case 20:
      case 36: {
        if (len < 7 || p[2] != 5) {
          m.error = "unexpected bitmap";
          return m;
        }
        Bitmap b;
        b.width = U16(p + 3);
        b.height = U16(p + 5);
        b.alpha = code == 36;
        uLongf n = static_cast<uLongf>(b.width) * b.height * 4;
        b.argb.resize(n);
        if (uncompress(b.argb.data(), &n, p + 7, static_cast<uLong>(len - 7)) != Z_OK || n != b.argb.size()) {
          m.error = "bitmap does not unpack";
          return m;
        }
        if (!b.alpha)
          for (size_t i = 0; i < b.argb.size(); i += 4) b.argb[i] = 255;
        m.bitmaps[U16(p)] = std::move(b);
        ++defined;
        break;
      }
      case 21: {
        Bitmap b;
        b.jpeg.assign(p + 2, p + len);
        if (len < 2 || !zq2swf::ParseJpegSize(b.jpeg, b.width, b.height)) {
          m.error = "JPEG bitmap without a frame header";
          return m;
        }
        m.bitmaps[U16(p)] = std::move(b);
        ++defined;
        break;
      }
      case 2: {
        // The bitmap id of the first fill style.
        BitReader b(p + 2, len - 2);
        const int n = static_cast<int>(b.U(5));
        b.S(n), b.S(n), b.S(n), b.S(n);
        const size_t fill = 2 + b.Byte();
        if (fill + 4 > len || p[fill] < 1 || (p[fill + 1] & 0x40) == 0) {
          m.error = "unexpected shape";
          return m;
        }
        m.shapeBitmap[U16(p)] = U16(p + fill + 2);
        break;
      }
      case 39: {
        std::map<int, Placed> inner;
        size_t i = 4;
        while (i + 2 <= len) {
          const uint16_t th = U16(p + i);
          i += 2;
          const size_t tl = th & 0x3F;
          if ((th >> 6) == 26 && i + tl <= len) Place(p + i, tl, inner);
          i += tl;
        }
        if (inner.count(1)) m.spriteShape[U16(p)] = inner[1].character;
        break;
      }
      case 26:
        if (!Place(p, len, list)) {
          m.error = "bad placement";
          return m;
        }
        break;
      case 28:
        if (len >= 2) list.erase(U16(p));
        break;
      case 45:
        if (len >= 4) {
          m.soundFormat = p[1] >> 4;
          m.soundRate = (p[1] >> 2) & 3;
        }
        break;
      case 19:
        if (len >= 4) m.soundSamples += U16(p);
        break;
      default:
        break;
    }
  }
  m.error = "no end tag";
  return m;
}

std::vector<uint8_t> Render(const Movie& m, int frame) {
  std::vector<uint8_t> out(static_cast<size_t>(m.width) * m.height * 3, 0);
  if (frame < 0 || frame >= static_cast<int>(m.frames.size())) return out;
  for (const auto& [depth, e] : m.frames[frame]) {
    int shape = e.character;
    if (m.spriteShape.count(shape)) shape = m.spriteShape.at(shape);
    if (!m.shapeBitmap.count(shape) || !m.bitmaps.count(m.shapeBitmap.at(shape))) continue;
    const Bitmap& b = m.bitmaps.at(m.shapeBitmap.at(shape));
    if (b.argb.size() != static_cast<size_t>(b.width) * b.height * 4) continue;  // not decoded
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) {
        const int X = e.x + x, Y = e.y + y;
        if (X < 0 || Y < 0 || X >= m.width || Y >= m.height) continue;
        const uint8_t* s = &b.argb[(static_cast<size_t>(y) * b.width + x) * 4];
        if (s[0] == 0) continue;
        std::memcpy(&out[(static_cast<size_t>(Y) * m.width + X) * 3], s + 1, 3);
      }
  }
  return out;
}

}  // namespace swftest
