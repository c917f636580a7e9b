#include "real_recording.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/devices/xvid_encoder.h"
#include "ext/zqAudio/zqaudio_binding.h"

namespace playertest {
namespace {

constexpr int32_t kXvidBgr = 512;  // xvidcore's packed B, G, R input

template <typename T>
std::string Bytes(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

zqaudio::ZqAudioBinding* Codec() {
  static zqaudio::ZqAudioBinding codec;
  static bool ok = codec.Load() && codec.init(1, 32000, 16, 32000, 5, 64) == 0;
  return ok ? &codec : nullptr;
}

std::string Deflate(const std::vector<uint8_t>& raw) {
  uLongf len = compressBound(static_cast<uLong>(raw.size()));
  std::string out(len, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &len, raw.data(), static_cast<uLong>(raw.size()), 3);
  out.resize(len);
  return out;
}

void Record(std::string& out, uint8_t tag, uint32_t t, const std::string& payload) {
  RecordHead h{tag, static_cast<uint32_t>(zq::kRecordHeadSize + payload.size()), t};
  out += Bytes(h);
  out += payload;
}

}  // namespace

const std::vector<uint8_t>& Recording::PictureAt(int32_t t) const {
  auto it = pictures.upper_bound(t);
  if (it != pictures.begin()) --it;
  return it->second;
}

bool EncodeBlock(const int16_t* pcm, std::string& packet) {
  static std::mutex m;
  std::lock_guard<std::mutex> l(m);
  zqaudio::ZqAudioBinding* c = Codec();
  if (!c) return false;
  uint8_t buf[4096];
  const int32_t n = c->encode(pcm, buf, 4096);
  if (n < 1) return false;
  packet.assign(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  return true;
}

bool BuildRecording(const RecordingShape& s, Recording& out) {
  if (!Codec()) return false;
  out = Recording{};
  const int W = s.width, H = s.height;
  std::vector<uint8_t> pic(static_cast<size_t>(W) * H * 3, 0);
  std::vector<zqIndex> index;
  std::string recs;
  uint32_t rnd = s.seed;
  auto next = [&rnd] { return rnd = rnd * 1103515245u + 12345u, (rnd >> 16) & 0xFF; };
  std::string silentPacket, levelPacket, tonePacket;
  {
    std::vector<int16_t> pcm(2048, 0);
    if (!EncodeBlock(pcm.data(), silentPacket)) return false;
    for (auto& v : pcm) v = s.level;
    if (!EncodeBlock(pcm.data(), levelPacket)) return false;
  }
  int16_t cursorSlot = 0;
  int32_t camW = 0, camH = 0;
  std::unique_ptr<CXvidEncoder> camera;
  std::vector<uint8_t> camPic;
  if (s.cameraCode != 0) {
    if (!zq::CameraSizeOfCode(s.cameraCode, camW, camH)) return false;
    camera = std::make_unique<CXvidEncoder>(camW, camH, 15, 2000000, 30, kXvidBgr);
    if (!camera->Initialize()) return false;
    // Upright rows, as a camera gives them.
    camPic.resize(static_cast<size_t>(camW) * camH * 3);
    for (int32_t y = 0; y < camH; ++y)
      for (int32_t x = 0; x < camW; ++x)
        std::memcpy(camPic.data() + (static_cast<size_t>(y) * camW + x) * 3, y < camH / 2 ? s.cameraUpper : s.cameraLower, 3);
  }
  bool cameraKeyDue = true;
  for (int32_t t = 0; t < s.durationMs; t += 64) {
    const bool key = t % s.keyEveryMs == 0;
    const bool withCamera = camera && t >= s.cameraFrom / s.keyEveryMs * s.keyEveryMs;
    if (key) {
      // A new background colour for the key frame's picture.
      const uint8_t b = static_cast<uint8_t>(next()), g = static_cast<uint8_t>(next()), r = static_cast<uint8_t>(next());
      for (size_t i = 0; i < pic.size(); i += 3) {
        pic[i] = b;
        pic[i + 1] = g;
        pic[i + 2] = static_cast<uint8_t>(r ^ (i / 3 % W));  // a gradient, so that scaling shows
      }
      zqIndex e{};
      e.timeMs = static_cast<uint32_t>(t);
      e.offset = static_cast<uint32_t>(zq::kHeaderSize + recs.size());
      e.bitsPerPixel = 24;
      e.width = static_cast<uint16_t>(W);
      e.height = static_cast<uint16_t>(H);
      if (withCamera) e.cameraFlags = s.cameraCode;
      cameraKeyDue = true;
      index.push_back(e);
      ScreenBlock blk{24, zq::kCombineReplace, ZQ_COMPRESS_ZLIB, zq::kBlockKeyFrame, 0, 0,
                      static_cast<uint16_t>(W - 1), static_cast<uint16_t>(H - 1)};
      std::string coded = Deflate(pic);
      if (s.xvidKeys) {
        CXvidEncoder enc(W, H, 15, 4000000, 1, kXvidBgr);
        std::string out(pic.size() + 4096, '\0');
        bool isKey = false;
        const int n = enc.Initialize() ? enc.Encode(pic.data(), reinterpret_cast<uint8_t*>(out.data()),
                                                    static_cast<int32_t>(out.size()), true, &isKey)
                                       : 0;
        if (n <= 0) return false;
        coded = out.substr(0, static_cast<size_t>(n));
        blk.compressionKind = ZQ_COMPRESS_XVID;
      }
      Record(recs, FRAME, static_cast<uint32_t>(t), Bytes(blk) + coded);
      if (s.keepPictures) out.pictures[t] = pic;
      out.frameTimes.push_back(t);
      // The key frame's cursor picture as the recorder writes it: 8 x 8,
      // bottom-up 24-bit rows, black with its top two rows white (clear).
      std::vector<uint8_t> cur(8 * 24, 0);
      std::memset(cur.data() + 6 * 24, 0xFF, 2 * 24);
      CursorPicInfo c{static_cast<int16_t>(W / 2), static_cast<int16_t>(H / 2), static_cast<uint16_t>(cursorSlot), 8, 8, 1, 1};
      if (s.cursor) Record(recs, CURSOR_PIC, static_cast<uint32_t>(t), Bytes(c) + Deflate(cur));
    } else if (t % s.frameEveryMs == 0) {
      // A changed rectangle in the lower left quarter.
      const int d = std::max(s.blockDivisor, 1);
      const int bw = std::max(W / d, 1), bh = std::max(H / d, 1);
      const uint8_t v = static_cast<uint8_t>(next());
      std::vector<uint8_t> block(static_cast<size_t>(bw) * bh * 3);
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(v + i % 7);
      int left = 3, top = 2;
      if (s.wander) {
        const int n = t / s.frameEveryMs;
        left = (n * 7) % std::max(W - bw + 1, 1);
        top = (n * 5) % std::max(H - bh + 1, 1);
      }
      for (int r = 0; r < bh; ++r)
        std::memcpy(pic.data() + (static_cast<size_t>(top + r) * W + left) * 3,
                    block.data() + static_cast<size_t>(r) * bw * 3, static_cast<size_t>(bw) * 3);
      ScreenBlock blk{24, zq::kCombineReplace, ZQ_COMPRESS_ZLIB, 0, static_cast<uint16_t>(left), static_cast<uint16_t>(top),
                      static_cast<uint16_t>(left + bw - 1), static_cast<uint16_t>(top + bh - 1)};
      Record(recs, FRAME, static_cast<uint32_t>(t), Bytes(blk) + Deflate(block));
      if (s.keepPictures) out.pictures[t] = pic;
      out.frameTimes.push_back(t);
    }
    if (withCamera && t % 128 == 0) {
      std::string coded(camPic.size() + 4096, '\0');
      bool isKey = false;
      const int n = camera->Encode(camPic.data(), reinterpret_cast<uint8_t*>(coded.data()),
                                   static_cast<int32_t>(coded.size()), cameraKeyDue, &isKey);
      if (n <= 0) return false;
      cameraKeyDue = false;
      Record(recs, isKey ? VIDEO : VIDEX, static_cast<uint32_t>(t), coded.substr(0, static_cast<size_t>(n)));
    }
    if (s.cursor) Record(recs, CURSOR, static_cast<uint32_t>(t), Bytes(CursorPos{static_cast<int16_t>(t / 64 % W), 5}));
    std::string packet = s.level ? levelPacket : silentPacket;
    if (t >= s.toneFrom && t < s.toneTo) {
      std::vector<int16_t> pcm(2048);
      for (int i = 0; i < 2048; ++i)
        pcm[i] = static_cast<int16_t>(s.toneAmplitude * std::sin(2 * M_PI * 1000.0 * (t * 32 + i) / 32000.0));
      if (!EncodeBlock(pcm.data(), packet)) return false;
    }
    Record(recs, AUDIO, static_cast<uint32_t>(t), packet);
  }
  ZQ_Header h{};
  h.version = zq::kVersion;
  h.bitsPerPixel = 24;
  h.width = static_cast<uint16_t>(W);
  h.height = static_cast<uint16_t>(H);
  h.durationMs = static_cast<uint32_t>(s.durationMs);
  h.endOfData = zq::kHeaderSize + recs.size() + zq::kEofDelimiterSize;
  h.indexCount = static_cast<int32_t>(index.size());
  std::memcpy(h.codec.audioCodec, "Opus", 4);
  h.codec.audioKbps = 32;
  h.codec.sampleRate = 32000;
  h.codec.channels = 1;
  h.codec.msPerAudioRecord = 64;
  h.codec.pcmBytesPerAudioRecord = 4096;
  if (camera) {
    h.attributes |= s.cameraCode;
    std::memcpy(h.codec.cameraCodec, "XViD", 4);
    h.codec.cameraWidth = static_cast<uint16_t>(camW);
    h.codec.cameraHeight = static_cast<uint16_t>(camH);
    h.codec.cameraFps = zq::kCameraFps;
  }
  h.lockWord = s.password.empty() ? zq::UnlockedWord(h.durationMs) : zq::LockedWord(h.durationMs, s.password);
  for (size_t i = 0; i < index.size() && i < 200; ++i) h.index[i] = index[i];
  out.bytes = Bytes(h) + recs;
  out.bytes.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
  for (size_t i = 200; i < index.size(); ++i) out.bytes += Bytes(index[i]);
  return true;
}

LiveStream AsLiveStream(const Recording& rec) {
  LiveStream live;
  live.header = rec.bytes.substr(0, zq::kHeaderSize);
  ZQ_Header h;
  std::memcpy(&h, live.header.data(), sizeof h);
  h.durationMs = 0;
  std::memcpy(live.header.data(), &h, sizeof h);
  live.records = rec.bytes.substr(zq::kHeaderSize, h.endOfData - zq::kHeaderSize - zq::kEofDelimiterSize);
  return live;
}

}  // namespace playertest
