#include "recording_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/devices/capture_formats.h"
#include "core/devices/xvid_encoder.h"
#include "core/format/jpeg_component.h"
#include "core/format/media_format.h"
#include "ext/zqAudio/zqaudio_binding.h"

namespace convtest {
namespace {

template <typename T>
void Put(std::string& s, const T& v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string Zlib(const uint8_t* p, size_t n) {
  uLongf out = compressBound(static_cast<uLong>(n));
  std::string s(out, '\0');
  compress2(reinterpret_cast<Bytef*>(s.data()), &out, p, static_cast<uLong>(n), 6);
  s.resize(out);
  return s;
}

struct Writer {
  std::string records;
  std::vector<zqIndex> index;
  void Record(uint8_t tag, uint32_t t, const std::string& payload) {
    RecordHead h{tag, static_cast<uint32_t>(9 + payload.size()), t};
    Put(records, h);
    records += payload;
  }
  uint32_t Offset() const { return static_cast<uint32_t>(zq::kHeaderSize + records.size()); }
};

}  // namespace

std::vector<uint8_t> ScreenAt(int w, int h, uint32_t t) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3);
  const int shift = static_cast<int>(t / 500) * 17;
  const int boxX = static_cast<int>(t / 500) * 23 % (w - 40);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p[(static_cast<size_t>(y) * w + x) * 3];
      // Smooth content keeps the encoder well above 35 dB, so a wrong picture stands out.
      px[0] = static_cast<uint8_t>(110 + 80 * std::sin((x + shift) / 37.0));
      px[1] = static_cast<uint8_t>(y * 180 / h + 30);
      px[2] = static_cast<uint8_t>(120 + 60 * std::cos((x - y + shift) / 53.0));
      if (x >= boxX && x < boxX + 40 && y >= 20 && y < 60) px[0] = px[1] = px[2] = 230;
    }
  return p;
}

void CursorAt(uint32_t t, int& x, int& y) {
  const int step = static_cast<int>(t / 100);
  x = 40 + step * 3;
  y = 30 + step * 2;
}

int16_t SignalSample(size_t n) {
  // A sweep, so that a shifted copy does not match.
  const double s = static_cast<double>(n) / 32000.0;
  return static_cast<int16_t>(9000 * std::sin(2 * M_PI * (300 * s + 60 * s * s)));
}

SignalMatch MatchWithSignal(const std::vector<int16_t>& pcm) {
  SignalMatch best;
  if (pcm.size() < 48000 + 160) return best;
  for (int lag = -160; lag <= 160; ++lag) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t n = 16000; n < 48000; n += 2) {
      const double x = SignalSample(n), y = pcm[n + lag];
      ab += x * y, aa += x * x, bb += y * y;
    }
    if (aa > 0 && bb > 0 && ab / std::sqrt(aa * bb) > best.correlation) best = {ab / std::sqrt(aa * bb), lag};
  }
  return best;
}

bool WriteRecording(const std::string& path, const RecordingShape& shape) {
  const int W = shape.width, H = shape.height;
  Writer w;
  zqaudio::ZqAudioBinding audio;
  if (!audio.Load() || audio.init(1, 32000, 16, 32000, 5, 64) != 0) return false;
  std::unique_ptr<CXvidEncoder> cam;
  std::vector<uint8_t> camPic, camOut(1 << 18);
  zqcore::JpegComponent jpeg;
  std::vector<uint8_t> coded;
  if (shape.jpeg) {
    if (jpeg.Load(zqcore::JpegComponent::Side::Compress) != plat::BindStatus::Ok) return false;
    coded.resize(static_cast<size_t>(W) * H * 3 + 4096);
  }
  if (shape.camera) {
    cam = std::make_unique<CXvidEncoder>(160, 120, 15.0, 200000, 30, csp::kBgr);
    if (!cam->Initialize()) return false;
    camPic.resize(160 * 120 * 3);
    for (size_t i = 0; i < camPic.size(); ++i) camPic[i] = kCameraColour[i % 3];
  }
  // The cursor: a red square whose corners are white (transparent).
  const int row = (kCursorSide * 3 + 3) & ~3;
  std::vector<uint8_t> cursor(static_cast<size_t>(row) * kCursorSide, 0);
  for (int y = 0; y < kCursorSide; ++y)
    for (int x = 0; x < kCursorSide; ++x) {
      uint8_t* px = &cursor[static_cast<size_t>(y) * row + x * 3];
      const bool corner = (x == 0 || x == kCursorSide - 1) && (y == 0 || y == kCursorSide - 1);
      px[0] = corner ? 255 : 0;
      px[1] = corner ? 255 : 0;
      px[2] = 255;
    }
  const std::string cursorZ = Zlib(cursor.data(), cursor.size());

  std::vector<int16_t> pcm(2048);
  size_t sample = 0;
  uint32_t nextAudio = 0, nextScreen = 0, nextCursor = 75, nextCamera = 0;
  uint32_t nextKey = 0;
  const uint32_t end = shape.durationMs;
  for (;;) {
    const uint32_t t = std::min({nextAudio, nextScreen, nextCursor, nextCamera});
    if (t >= end) break;
    if (t == nextScreen) {
      const bool key = t >= nextKey;
      const std::vector<uint8_t> pic = ScreenAt(W, H, t);
      const uint8_t kind = shape.jpeg ? ZQ_COMPRESS_JPEG : ZQ_COMPRESS_ZLIB;
      ScreenBlock b{24, zq::kCombineReplace, kind, static_cast<uint8_t>(key ? zq::kBlockKeyFrame : 0), 0,
                    0, static_cast<uint16_t>(W - 1), static_cast<uint16_t>(H - 1)};
      if (key) {
        zqIndex e{};
        e.timeMs = t;
        e.offset = w.Offset();
        e.cameraFlags = shape.camera ? zq::kCamera160 : 0;
        e.bitsPerPixel = 24;
        e.width = static_cast<uint16_t>(W);
        e.height = static_cast<uint16_t>(H);
        w.index.push_back(e);
        nextKey += shape.keyEveryMs;
      }
      std::string payload;
      Put(payload, b);
      if (shape.jpeg) {
        const size_t n = jpeg.Compress(pic.data(), W, H, ZQTJ_PF_BGR, coded.data(), coded.size());
        if (n == 0) return false;
        payload.append(reinterpret_cast<const char*>(coded.data()), n);
      } else {
        payload += Zlib(pic.data(), pic.size());
      }
      w.Record(FRAME, t, payload);
      if (key) {
        // A key picture hides the cursor until its picture comes again.
        int x, y;
        CursorAt(t, x, y);
        CursorPicInfo c{static_cast<int16_t>(x), static_cast<int16_t>(y), 0, kCursorSide, kCursorSide,
                        kCursorHot, kCursorHot};
        std::string p;
        Put(p, c);
        p += cursorZ;
        w.Record(CURSOR_PIC, t, p);
        if (cam) {
          bool isKey = false;
          const int n = cam->Encode(camPic.data(), camOut.data(), static_cast<int32_t>(camOut.size()), true, &isKey);
          if (n <= 0) return false;
          w.Record(VIDEO, t, std::string(reinterpret_cast<char*>(camOut.data()), n));
          nextCamera = t + 200;
        }
      }
      nextScreen = t == 0 ? 575 : t + 500;
      continue;
    }
    if (t == nextCursor) {
      int x, y;
      CursorAt(t, x, y);
      std::string p;
      Put(p, CursorPos{static_cast<int16_t>(x), static_cast<int16_t>(y)});
      w.Record(CURSOR, t, p);
      nextCursor += 100;
      continue;
    }
    if (t == nextCamera && cam) {
      bool isKey = false;
      const int n = cam->Encode(camPic.data(), camOut.data(), static_cast<int32_t>(camOut.size()), false, &isKey);
      if (n > 0) w.Record(isKey ? VIDEO : VIDEX, t, std::string(reinterpret_cast<char*>(camOut.data()), n));
      nextCamera += 200;
      continue;
    }
    if (t == nextCamera) nextCamera = UINT32_MAX;
    if (t == nextAudio) {
      for (auto& s : pcm) s = SignalSample(sample++);
      std::vector<uint8_t> packet(4096);
      const int n = audio.encode(pcm.data(), packet.data(), 4096);
      if (n <= 0) return false;
      w.Record(AUDIO, t, std::string(reinterpret_cast<char*>(packet.data()), n));
      nextAudio += 64;
    }
  }
  audio.destroy();

  ZQ_Header h{};
  h.version = zq::kVersion;
  h.bitsPerPixel = 24;
  h.width = static_cast<uint16_t>(W);
  h.height = static_cast<uint16_t>(H);
  h.durationMs = end;
  std::memcpy(h.codec.audioCodec, "Opus", 4);
  h.codec.audioKbps = 32;
  h.codec.sampleRate = 32000;
  h.codec.channels = 1;
  h.codec.msPerAudioRecord = 64;
  h.codec.pcmBytesPerAudioRecord = 4096;
  if (shape.camera) h.attributes |= zq::kCamera160;
  w.records.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
  h.endOfData = zq::kHeaderSize + w.records.size();
  h.indexCount = static_cast<int32_t>(w.index.size());
  std::string overflow;
  for (size_t i = 0; i < w.index.size(); ++i) {
    if (i < 200)
      h.index[i] = w.index[i];
    else
      Put(overflow, w.index[i]);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(&h, sizeof h, 1, f) == 1 &&
            std::fwrite(w.records.data(), 1, w.records.size(), f) == w.records.size() &&
            std::fwrite(overflow.data(), 1, overflow.size(), f) == overflow.size();
  return std::fclose(f) == 0 && ok;
}

namespace {
std::string Run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[1 << 16];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}
}  // namespace

std::vector<uint8_t> DecodeVideo(const std::string& path, int width, int height) {
  const std::string s = Run("ffmpeg -nostdin -loglevel error -i '" + path + "' -f rawvideo -pix_fmt bgr24 -s " +
                            std::to_string(width) + "x" + std::to_string(height) + " -");
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<int16_t> DecodeSound(const std::string& path, int rate) {
  const std::string s =
      Run("ffmpeg -nostdin -loglevel error -i '" + path + "' -f s16le -ac 1 -ar " + std::to_string(rate) + " -");
  std::vector<int16_t> pcm(s.size() / 2);
  std::memcpy(pcm.data(), s.data(), pcm.size() * 2);
  return pcm;
}

std::string Probe(const std::string& path, const std::string& entries, const std::string& select) {
  return Run("ffprobe -v error " + (select.empty() ? "" : "-select_streams " + select + " ") + "-show_entries " +
             entries + " -of default=noprint_wrappers=1:nokey=1 '" + path + "'");
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double se = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    se += d * d;
  }
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / se);
}

}  // namespace convtest
