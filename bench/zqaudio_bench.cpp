// An hour of 32 kHz speech-like sound through libzqAudio.so (bound by name as
// the recorder and the players bind it) paired with stock libopus in the
// closest mode it has, in one run, at the same bit rates.
//
// What differs: libzqAudio is libopus's custom mode (CELT only) at 32000 Hz
// mono in 512-sample (16 ms) frames, CBR, complexity 10, four frames per
// packet.  Stock Opus has no 32 kHz mode: it runs at 48000 Hz on the same
// sound resampled beforehand (not timed), in 20 ms frames, CELT only
// (restricted low delay), CBR, complexity 10.  It codes 1.5 times the
// samples, so libzqAudio should cost no more per second of sound.
// Target: each side's CPU at most 1.0 x stock libopus's.
#include <opus/opus.h>
#include <time.h>

#include <cstdio>
#include <vector>

#include "ext/zqAudio/tests/speech_signal.h"
#include "ext/zqAudio/zqAudio.h"
#include "ext/zqAudio/zqaudio_binding.h"

namespace {

constexpr int kMinuteBlocks = 60 * 32000 / zqaudio::kBlockSamples;
constexpr int kMinutes = 60;
constexpr double kTarget = 1.0;
constexpr int kStockFrame = 960;  // 20 ms at 48 kHz

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// 32 kHz to 48 kHz by linear interpolation: the same sound for stock Opus.
std::vector<int16_t> To48k(const std::vector<int16_t>& in) {
  std::vector<int16_t> out(in.size() * 3 / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const double pos = static_cast<double>(i) * 2 / 3;
    const size_t k = static_cast<size_t>(pos);
    const double f = pos - static_cast<double>(k);
    const int16_t a = in[k], b = in[k + 1 < in.size() ? k + 1 : k];
    out[i] = static_cast<int16_t>(a + (b - a) * f);
  }
  return out;
}

struct Figures {
  double encodeS = 0, decodeS = 0, bytes = 0;
};

bool RunOurs(const zqaudio::ZqAudioBinding& z, const std::vector<int16_t>& pcm, int32_t bitrate,
             Figures& f) {
  if (z.init(1, 32000, 16, bitrate, 10, 64) != 0) return false;
  std::vector<std::vector<uint8_t>> packets(kMinuteBlocks);
  const double e0 = CpuSeconds();
  for (int m = 0; m < kMinutes; ++m)
    for (int b = 0; b < kMinuteBlocks; ++b) {
      std::vector<uint8_t>& p = packets[b];
      p.resize(zqaudio::kBlockBytes);
      const int32_t n = z.encode(pcm.data() + b * zqaudio::kBlockSamples, p.data(),
                                 zqaudio::kBlockBytes);
      if (n <= 0) return false;
      p.resize(static_cast<size_t>(n));
      f.bytes += n;
    }
  f.encodeS = CpuSeconds() - e0;
  z.destroy();
  void* dec = nullptr;
  if (z.initDec(1, 32000, 16, bitrate, &dec) != 0) return false;
  std::vector<int16_t> out(8192);
  const double d0 = CpuSeconds();
  for (int m = 0; m < kMinutes; ++m)
    for (const auto& p : packets)
      if (z.decode(p.data(), static_cast<int32_t>(p.size()), out.data(), dec) <= 0) return false;
  f.decodeS = CpuSeconds() - d0;
  z.destroyDec(dec);
  return true;
}

bool RunStock(const std::vector<int16_t>& pcm48, int32_t bitrate, Figures& f) {
  int err = 0;
  OpusEncoder* enc = opus_encoder_create(48000, 1, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &err);
  if (!enc) return false;
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(bitrate));
  opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(10));
  opus_encoder_ctl(enc, OPUS_SET_VBR(0));
  const size_t frames = pcm48.size() / kStockFrame;
  std::vector<std::vector<uint8_t>> packets(frames);
  const double e0 = CpuSeconds();
  for (int m = 0; m < kMinutes; ++m)
    for (size_t i = 0; i < frames; ++i) {
      std::vector<uint8_t>& p = packets[i];
      p.resize(1275);
      const int n = opus_encode(enc, pcm48.data() + i * kStockFrame, kStockFrame, p.data(), 1275);
      if (n <= 0) {
        opus_encoder_destroy(enc);
        return false;
      }
      p.resize(static_cast<size_t>(n));
      f.bytes += n;
    }
  f.encodeS = CpuSeconds() - e0;
  opus_encoder_destroy(enc);
  OpusDecoder* dec = opus_decoder_create(48000, 1, &err);
  if (!dec) return false;
  std::vector<int16_t> out(kStockFrame);
  const double d0 = CpuSeconds();
  for (int m = 0; m < kMinutes; ++m)
    for (const auto& p : packets)
      if (opus_decode(dec, p.data(), static_cast<opus_int32>(p.size()), out.data(), kStockFrame,
                      0) <= 0) {
        opus_decoder_destroy(dec);
        return false;
      }
  f.decodeS = CpuSeconds() - d0;
  opus_decoder_destroy(dec);
  return true;
}

}  // namespace

int main() {
  zqaudio::ZqAudioBinding z;
  if (!z.Load()) {
    std::printf("zqaudio_bench: libzqAudio.so not found\n");
    return 1;
  }
  const std::vector<int16_t> pcm =
      zqaudio_test::SpeechLike(kMinuteBlocks * zqaudio::kBlockSamples, 5);
  const std::vector<int16_t> pcm48 = To48k(pcm);
  const double hour = kMinutes * 60.0;
  int rc = 0;
  for (const int32_t bitrate : {32000, 64000}) {
    Figures ours, stock;
    if (!RunOurs(z, pcm, bitrate, ours) || !RunStock(pcm48, bitrate, stock)) {
      std::printf("zqaudio_bench %d bit/s: a codec failed\n", bitrate);
      rc = 1;
      continue;
    }
    std::printf("zqaudio_bench %d bit/s, an hour of sound: libzqAudio encode %.2f s, decode %.2f s "
                "(%.0f x, %.0f x real time, %.2f MB); stock libopus 48 kHz encode %.2f s, decode "
                "%.2f s (%.2f MB)\n",
                bitrate, ours.encodeS, ours.decodeS, hour / ours.encodeS, hour / ours.decodeS,
                ours.bytes / 1e6, stock.encodeS, stock.decodeS, stock.bytes / 1e6);
    const double re = ours.encodeS / stock.encodeS, rd = ours.decodeS / stock.decodeS;
    std::printf("zqaudio_bench %d bit/s encode cpu vs libopus: %.2f target <= %.1f %s\n", bitrate,
                re, kTarget, re <= kTarget ? "PASS" : "MISS");
    std::printf("zqaudio_bench %d bit/s decode cpu vs libopus: %.2f target <= %.1f %s\n", bitrate,
                rd, kTarget, rd <= kTarget ? "PASS" : "MISS");
  }
  return rc;
}
