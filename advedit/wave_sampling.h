#pragma once
// Sample values at even steps of a track's decoded audio, for drawing a
// waveform: a plain pick of one 16-bit sample per step.
#include <atomic>
#include <cstdint>
#include <string>

namespace advedit {

// Samples in the range start..end ms, and the step between picks in bytes
// of the decoded stream (64 bytes per ms); count is lowered to the range's
// sample count when it asks for more.
struct WaveSteps {
  int32_t count = 0;
  int64_t stepBytes = 0;
};
WaveSteps ComputeWaveSteps(int32_t startMs, int32_t endMs, int32_t count);

// On the calling thread; progress follows the picks and ends at 100, or -1
// when the file cannot be read or ends before the range.
bool RunWaveSampling(const std::string& path, int16_t* samples, int32_t startMs, int32_t endMs,
                     int32_t count, bool useIndex, std::atomic<int32_t>& progress);

}  // namespace advedit
