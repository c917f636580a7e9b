// Encoding and decoding an hour of 32 kHz speech-like sound through
// libzqAudio.so, bound by name as the recorder and the players bind it.
// Counter "x_realtime": seconds of sound per second of one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "plat/base/dynlib.h"
#include "plat/ext/zqAudio/tests/speech_signal.h"
#include "plat/ext/zqAudio/zqAudio.h"
#include "plat/ext/zqAudio/zqaudio_binding.h"

namespace {

constexpr int kMinuteBlocks = 60 * 32000 / zqaudio::kBlockSamples;  // 937
constexpr int kHourMinutes = 60;

struct Lib : zqaudio::ZqAudioBinding {
  bool ok = Load();
};

const std::vector<int16_t>& Minute() {
  static const std::vector<int16_t> pcm = zqaudio_test::SpeechLike(kMinuteBlocks * zqaudio::kBlockSamples, 5);
  return pcm;
}

void BM_EncodeHour(benchmark::State& state) {
  Lib z;
  if (!z.ok) return state.SkipWithError("libzqAudio.so not found");
  const auto& pcm = Minute();
  std::vector<uint8_t> out(zqaudio::kBlockBytes);
  const auto bitrate = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    z.init(1, 32000, 16, bitrate, 10, 64);
    for (int m = 0; m < kHourMinutes; ++m)
      for (int b = 0; b < kMinuteBlocks; ++b)
        benchmark::DoNotOptimize(z.encode(pcm.data() + b * zqaudio::kBlockSamples, out.data(), zqaudio::kBlockBytes));
    z.destroy();
  }
  state.counters["x_realtime"] = benchmark::Counter(3600.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeHour)->Arg(32000)->Arg(48000)->Arg(64000)->Arg(96000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_DecodeHour(benchmark::State& state) {
  Lib z;
  if (!z.ok) return state.SkipWithError("libzqAudio.so not found");
  const auto& pcm = Minute();
  const auto bitrate = static_cast<int32_t>(state.range(0));
  std::vector<std::vector<uint8_t>> packets;
  z.init(1, 32000, 16, bitrate, 10, 64);
  for (int b = 0; b < kMinuteBlocks; ++b) {
    std::vector<uint8_t> p(zqaudio::kBlockBytes);
    p.resize(z.encode(pcm.data() + b * zqaudio::kBlockSamples, p.data(), zqaudio::kBlockBytes));
    packets.push_back(std::move(p));
  }
  z.destroy();
  std::vector<int16_t> out(8192);
  for (auto _ : state) {
    void* dec = nullptr;
    z.initDec(1, 32000, 16, bitrate, &dec);
    for (int m = 0; m < kHourMinutes; ++m)
      for (const auto& p : packets)
        benchmark::DoNotOptimize(z.decode(p.data(), static_cast<int32_t>(p.size()), out.data(), dec));
    z.destroyDec(dec);
  }
  state.counters["x_realtime"] = benchmark::Counter(3600.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeHour)->Arg(32000)->Arg(48000)->Arg(64000)->Arg(96000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
