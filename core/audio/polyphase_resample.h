#pragma once
// Polyphase resampling of mono 16-bit sound: a symmetric 32-tap low-pass
// filter evaluated at 256 phases, interpolated linearly between phases.
#include <cstdint>

// 256 rows of 16 coefficients; a row is one half of the 32 taps of a phase,
// and tap 15 of row 255 is the centre peak.
inline constexpr int kResamplePhases = 256;
inline constexpr int kResampleHalfTaps = 16;
inline constexpr int kResampleHistory = 32;
using ResampleTable = int16_t[kResamplePhases][kResampleHalfTaps];

// The library's table: a Kaiser-windowed low-pass (cut-off 0.805 of the
// input's Nyquist frequency, DC gain 8 x 4096).
const ResampleTable& DefaultResampleTable();

// Converts inputCount samples (at least 32) into outputCount samples.  The
// history holds the last 32 input samples of the previous call and is
// refreshed.  0, or -1 for bad arguments.
int PolyphaseResample(const int16_t* input, int inputCount, int16_t* output, int outputCount,
                      const ResampleTable& table, int16_t history[kResampleHistory]);

// One stream's resampler: it keeps its own history, so that two streams
// resampled at the same time do not mix their pasts.
class PolyphaseResampler {
 public:
  int Resample(const int16_t* input, int inputCount, int16_t* output, int outputCount) {
    return PolyphaseResample(input, inputCount, output, outputCount, DefaultResampleTable(), history_);
  }
  void Reset() {
    for (auto& h : history_) h = 0;
  }

 private:
  int16_t history_[kResampleHistory] = {};
};
