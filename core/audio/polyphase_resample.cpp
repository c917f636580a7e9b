#include "polyphase_resample.h"

#include <cmath>
#include <cstring>

namespace {

// Row 0 is fixed: the coefficients at whole-sample distances 16 .. 1.
constexpr int16_t kRowZero[kResampleHalfTaps] = {-1,   -18,  16,  82,   -111, 117,   10,    -258,
                                                 560,  -735, 562, 134,  -1382, 3007, -4656, 5929};

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / 2) * (x / 2) / (double(k) * k);
    sum += term;
  }
  return sum;
}

// The filter at a distance of t input samples from its centre.
double Kernel(double t) {
  constexpr double kCutoff = 0.805, kBeta = 7.5, kHalfLength = 17, kScale = 32745;
  if (std::fabs(t) >= kHalfLength) return 0;
  const double sinc = t == 0 ? kCutoff : std::sin(M_PI * kCutoff * t) / (M_PI * t);
  const double r = t / kHalfLength;
  return kScale * sinc * BesselI0(kBeta * std::sqrt(1 - r * r)) / BesselI0(kBeta);
}

struct Table {
  ResampleTable rows;
  Table() {
    // Row p, tap m sits at distance 16 - m - p/255: row 255 is row 0 moved
    // by one whole sample, which makes the two halves meet symmetrically.
    for (int p = 0; p < kResamplePhases; ++p)
      for (int m = 0; m < kResampleHalfTaps; ++m)
        rows[p][m] = static_cast<int16_t>(std::lround(Kernel(16.0 - m - p / 255.0)));
    std::memcpy(rows[0], kRowZero, sizeof kRowZero);
  }
};

}  // namespace

const ResampleTable& DefaultResampleTable() {
  static const Table table;
  return table.rows;
}

namespace {

// Filter value at phase f (0..256) at input index i; x reads the history for
// negative indices.
template <class X>
int32_t PhaseValue(const X& x, int i, int f, const ResampleTable& t) {
  if (f == kResamplePhases) {
    f = 0;
    ++i;
  }
  const int16_t* lo = t[kResamplePhases - 1 - f];
  const int16_t* hi = t[f];
  int32_t sum = 0;
  for (int k = 0; k < kResampleHalfTaps; ++k) {
    const int32_t pair = x(i + k) * lo[k] + x(i + 16 + k) * hi[15 - k];
    sum += pair >> 12;
  }
  return sum;
}

}  // namespace

int PolyphaseResample(const int16_t* input, int inputCount, int16_t* output, int outputCount,
                      const ResampleTable& table, int16_t history[kResampleHistory]) {
  if (!input || !output || !history || inputCount < kResampleHistory || outputCount < 1) return -1;
  auto x = [&](int idx) -> int32_t {
    return idx < 0 ? history[kResampleHistory + idx] : input[idx];
  };
  int i = -kResampleHistory;
  int64_t b = -inputCount;
  for (int n = 0; n < outputCount; ++n) {
    b += inputCount;
    while (b >= outputCount) {
      ++i;
      b -= outputCount;
    }
    const int f = static_cast<int>(b * 256 / outputCount);
    const int64_t w = ((b * 256 % outputCount) * 128 + outputCount / 2) / outputCount;
    const int64_t v0 = PhaseValue(x, i, f, table);
    const int64_t v1 = w ? PhaseValue(x, i, f + 1, table) : 0;
    int64_t out = (w * v1 + (128 - w) * v0 + 2560) >> 10;
    if (out > 32767) out = 32767;
    if (out < -32768) out = -32768;
    output[n] = static_cast<int16_t>(out);
  }
  std::memcpy(history, input + inputCount - kResampleHistory, kResampleHistory * sizeof(int16_t));
  return 0;
}
