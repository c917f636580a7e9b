#include "adv_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace advtest {
namespace {

template <class T>
std::string Bytes(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string MakeRec(uint8_t tag, uint32_t t, const std::string& payload) {
  RecordHead h{tag, static_cast<uint32_t>(9 + payload.size()), t};
  return Bytes(h) + payload;
}

std::string SolidZlib(int w, int h, uint8_t v) {
  std::string px(size_t(w) * h * 3, static_cast<char>(v));
  uLongf n = compressBound(px.size());
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(px.data()),
            px.size(), 3);
  out.resize(n);
  return out;
}

}  // namespace

zqaudio::ZqAudioBinding& Codec() {
  static zqaudio::ZqAudioBinding b;
  static bool loaded = b.Load();
  if (!loaded) throw std::runtime_error("libzqAudio.so not loaded");
  return b;
}

int16_t RampSample(int64_t i) {
  // A triangle of period 640 samples between -12000 and 12000.
  const int64_t p = i % 640;
  return static_cast<int16_t>(p < 320 ? -12000 + p * 75 : 12000 - (p - 320) * 75);
}

std::vector<int16_t> RampBlock(uint32_t timeMs) {
  std::vector<int16_t> b(2048);
  for (int i = 0; i < 2048; ++i) b[i] = RampSample(int64_t{timeMs} * 32 + i);
  return b;
}

namespace {
// The component has one encoder, which the library's jobs also use: each
// file is coded by an encoder of its own, as a recording is.
struct EncoderSession {
  explicit EncoderSession(int kbps) {
    if (Codec().init(1, 32000, 16, kbps * 1000, 10, 64) < 0) throw std::runtime_error("encoder");
  }
  ~EncoderSession() { Codec().destroy(); }
};
}  // namespace

std::string AudioRecord(uint32_t timeMs, const std::vector<int16_t>& pcm, int) {
  auto& c = Codec();
  std::string out(4096, '\0');
  const int32_t n = c.encode(pcm.data(), reinterpret_cast<uint8_t*>(out.data()), 4096);
  if (n < 1) throw std::runtime_error("encode");
  out.resize(static_cast<size_t>(n));
  return MakeRec(AUDIO, timeMs, out);
}

zqtest::MediaBuilder RealRecording(const Shape& s) {
  zqtest::MediaBuilder b(s.width, s.height);
  b.header().codec.audioKbps = static_cast<uint16_t>(s.kbps);
  if (s.camera) b.SetCameraCode(zq::kCamera160);
  EncoderSession session(s.kbps);
  std::string recs;
  for (int k = 0; k < s.keyFrames; ++k) {
    const uint32_t t0 = static_cast<uint32_t>(k) * s.msPerKeyFrame;
    zqIndex e{};
    e.timeMs = t0;
    e.offset = static_cast<uint32_t>(zq::kHeaderSize + recs.size());
    e.cameraFlags = s.camera ? zq::kCamera160 : 0;
    e.bitsPerPixel = 24;
    e.width = s.width;
    e.height = s.height;
    e.cursorX = static_cast<int16_t>(k);
    b.index().push_back(e);
    ScreenBlock kb{24, zq::kCombineReplace, ZQ_COMPRESS_ZLIB, zq::kBlockKeyFrame, 0, 0,
                   static_cast<uint16_t>(s.width - 1), static_cast<uint16_t>(s.height - 1)};
    recs += MakeRec(FRAME, t0, Bytes(kb) + SolidZlib(s.width, s.height, static_cast<uint8_t>(10 + k)));
    CursorPicInfo c{static_cast<int16_t>(k), 1, 0, 16, 16, 1, 1};
    recs += MakeRec(CURSOR_PIC, t0, Bytes(c) + std::string(30, static_cast<char>(k)));
    if (s.withCmd) recs += MakeRec(CMD, t0, std::string(8, 'c'));
    for (uint32_t t = t0; t < t0 + s.msPerKeyFrame; t += 64) {
      if (t != t0) {
        ScreenBlock pb{24, zq::kCombineReplace, ZQ_COMPRESS_ZLIB, 0, 2, 3, 9, 11};
        recs += MakeRec(FRAME, t, Bytes(pb) + SolidZlib(8, 9, static_cast<uint8_t>(t / 64)));
        CursorPos cp{static_cast<int16_t>(t % 60), 5};
        recs += MakeRec(CURSOR, t, Bytes(cp));
      }
      if (s.camera) recs += MakeRec(t == t0 ? VIDEO : VIDEX, t, std::string(40, static_cast<char>(t)));
      recs += AudioRecord(t, RampBlock(t), s.kbps);
    }
  }
  b.RawBytes(recs);
  b.header().durationMs = static_cast<uint32_t>(s.keyFrames) * s.msPerKeyFrame;
  return b;
}

std::string AudioTrack(uint32_t durationMs, int kbps) {
  EncoderSession session(kbps);
  std::string recs;
  for (uint32_t t = 0; t < durationMs; t += 64) recs += AudioRecord(t, RampBlock(t), kbps);
  AudioTrackHeader h{1, durationMs, 0, 0,
                     static_cast<uint32_t>(18 + recs.size() + zq::kEofDelimiterSize), 0};
  return Bytes(h) + recs + std::string(reinterpret_cast<const char*>(zq::kEofDelimiter), 5);
}

std::vector<Rec> Records(const std::string& f, size_t start) {
  std::vector<Rec> out;
  size_t p = start;
  while (p + 5 <= f.size() && static_cast<uint8_t>(f[p]) != 0) {
    RecordHead h;
    std::memcpy(&h, f.data() + p, 9);
    if (h.length < 9 || p + h.length > f.size()) break;
    out.push_back({h.tag, h.length, h.timeMs, p, f.substr(p + 9, h.length - 9)});
    p += h.length;
  }
  return out;
}

ZQ_Header HeaderOf(const std::string& f) {
  ZQ_Header h{};
  if (f.size() >= sizeof h) std::memcpy(&h, f.data(), sizeof h);
  return h;
}

std::vector<zqIndex> IndexOf(const std::string& f) {
  const ZQ_Header h = HeaderOf(f);
  std::vector<zqIndex> e;
  for (int32_t i = 0; i < h.indexCount; ++i) {
    zqIndex x{};
    const size_t off = i < 200 ? 96 + size_t(i) * 20 : h.endOfData + size_t(i - 200) * 20;
    if (off + 20 <= f.size()) std::memcpy(&x, f.data() + off, 20);
    e.push_back(x);
  }
  return e;
}

std::vector<int16_t> DecodeAll(const std::vector<std::string>& packets, int kbps) {
  auto& c = Codec();
  void* h = nullptr;
  if (c.initDec(1, 32000, 16, kbps * 1000, &h) < 0) throw std::runtime_error("decoder");
  std::vector<int16_t> out;
  int16_t pcm[2048];
  for (const std::string& p : packets) {
    if (c.decode(reinterpret_cast<const uint8_t*>(p.data()), static_cast<int32_t>(p.size()), pcm, h) != 4096)
      throw std::runtime_error("decode");
    out.insert(out.end(), pcm, pcm + 2048);
  }
  c.destroyDec(h);
  return out;
}

bool WaitUntil(const std::function<bool()>& pred) {
  for (int i = 0; i < 6000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace advtest

namespace advtest {
double RelativeErrorAtBestLag(const std::vector<int16_t>& got, const std::vector<int16_t>& want,
                              size_t maxLag) {
  double best = 1e300, level = 0;
  const size_t n = want.size() > maxLag ? want.size() - maxLag : 0;
  for (size_t i = 0; i < n; ++i) level += double(want[i]) * want[i];
  for (size_t lag = 0; lag <= maxLag; ++lag) {
    if (lag + n > got.size()) break;
    double e = 0;
    for (size_t i = 0; i < n; ++i) e += (double(got[i + lag]) - want[i]) * (double(got[i + lag]) - want[i]);
    best = std::min(best, e);
  }
  return level > 0 ? std::sqrt(best / level) : 1e9;
}
}  // namespace advtest
