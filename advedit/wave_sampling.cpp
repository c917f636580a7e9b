#include "advedit/wave_sampling.h"

#include <cstring>
#include <vector>

#include "advedit/adv_trace.h"
#include "advedit/adv_types.h"
#include "advedit/audio_decoder.h"
#include "advedit/record_stream.h"
#include "core/format/header_index.h"

namespace advedit {

WaveSteps ComputeWaveSteps(int32_t startMs, int32_t endMs, int32_t count) {
  WaveSteps s;
  if (endMs <= startMs || count <= 0) return s;
  const int64_t n = (int64_t{endMs} - startMs) * 32;
  if (count > n) {
    s.count = static_cast<int32_t>(n);
    s.stepBytes = 2;
  } else {
    s.count = count;
    s.stepBytes = 2 * (n / count);
  }
  return s;
}

bool RunWaveSampling(const std::string& path, int16_t* samples, int32_t startMs, int32_t endMs,
                     int32_t count, bool useIndex, std::atomic<int32_t>& progress) {
  const WaveSteps steps = ComputeWaveSteps(startMs, endMs, count);
  if (!samples || steps.count == 0 || startMs < 0) return false;
  zq::StdFile f(path.c_str(), "rb");
  if (!f) return false;
  uint64_t start = zq::kAudioTrackHeaderSize;
  if (useIndex) {
    zq::HeaderAndIndex hi;
    if (!zq::LoadHeaderAndIndex(f.get(), hi)) return false;
    start = zq::kHeaderSize;
    const auto& e = hi.entries;
    for (size_t i = 0; i < e.size(); ++i)
      if (i + 1 == e.size() || (e[i].timeMs <= static_cast<uint32_t>(startMs) &&
                                static_cast<uint32_t>(startMs) < e[i + 1].timeMs)) {
        if (e[i].timeMs <= static_cast<uint32_t>(startMs) && e[i].offset >= zq::kHeaderSize)
          start = e[i].offset;
        break;
      }
  }
  AudioDecoder decoder;
  if (!decoder.Init(1, zqaudio::kSampleRate, int32_t{AudioBitrate()} * 1000)) return false;
  RecordStream rs(f.get(), start);
  std::vector<uint8_t> body;
  int16_t pcm[zqaudio::kBlockSamples];
  int64_t p = int64_t{startMs} * 64;
  int32_t k = 0;
  for (;;) {
    zq::RecordInfo r;
    if (rs.ReadHead(r) != RecordStream::Next::Record) return false;
    if (r.tag != AUDIO || int64_t{r.timeMs} + 64 <= startMs) {
      rs.SkipBody(r);
      continue;
    }
    if (!rs.ReadBody(r, body) || body.size() < 4 ||
        decoder.Decode(body.data() + 4, static_cast<int32_t>(body.size() - 4), pcm) < 0)
      return false;
    const int64_t first = int64_t{r.timeMs} * 64;
    const int64_t end = (int64_t{r.timeMs} + 64) * 64;
    while (p < end) {
      // Positions before this record (a gap in the track) read as silence.
      samples[k] = p >= first ? pcm[(p - first) / 2] : 0;
      ++k;
      progress.store(static_cast<int32_t>(int64_t{99} * k / steps.count));
      p += steps.stepBytes;
      if (k == steps.count) return true;
    }
  }
}

}  // namespace advedit
