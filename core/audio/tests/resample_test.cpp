#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/audio/polyphase_resample.h"

namespace {

std::vector<int16_t> Sine(double freq, double rate, int count, double amp = 10000, int offset = 0) {
  std::vector<int16_t> s(count);
  for (int i = 0; i < count; ++i)
    s[i] = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * freq * (i + offset) / rate)));
  return s;
}

// Best SNR of out against a sine of freq at outRate over a range of delays.
double SineSnr(const std::vector<int16_t>& out, double freq, double outRate, double amp, int skip) {
  double best = -1e9;
  for (int d = 0; d < 400; ++d) {
    const double shift = d / 8.0;  // fractional output samples
    double sig = 0, err = 0;
    for (size_t i = skip; i < out.size(); ++i) {
      const double ref = amp * std::sin(2 * M_PI * freq * (i - shift) / outRate);
      sig += ref * ref;
      err += (out[i] - ref) * (out[i] - ref);
    }
    best = std::max(best, 10 * std::log10(sig / err));
  }
  return best;
}

TEST(PolyphaseResample, TableHasItsFixedRowAndCentrePeak) {
  const ResampleTable& t = DefaultResampleTable();
  const int16_t row0[16] = {-1, -18, 16, 82, -111, 117, 10, -258, 560, -735, 562, 134, -1382, 3007, -4656, 5929};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(t[0][k], row0[k]) << k;
  int16_t peak = 0;
  for (int p = 0; p < 256; ++p)
    for (int k = 0; k < 16; ++k) peak = std::max(peak, t[p][k]);
  EXPECT_EQ(t[255][15], peak);
  // Every phase passes DC with the gain of 8 x 4096 that the output step
  // divides out again (within a fraction of a percent).
  for (int f : {0, 1, 64, 128, 200, 254}) {
    int32_t sum = 0;
    for (int k = 0; k < 16; ++k) sum += t[255 - f][k] + t[f][15 - k];
    EXPECT_NEAR(sum, 32768, 200) << f;
  }
}

TEST(PolyphaseResample, ConvertsRatesWithoutDistortion) {
  struct Case {
    int inRate, outRate;
    double freq;
  };
  for (const Case& c : {Case{44100, 32000, 1000}, Case{48000, 32000, 3000}, Case{16000, 32000, 440},
                        Case{32000, 32000, 2000}}) {
    PolyphaseResampler r;
    std::vector<int16_t> out;
    // Three one-second calls: the history carries the signal across them.
    for (int sec = 0; sec < 3; ++sec) {
      const auto in = Sine(c.freq, c.inRate, c.inRate, 10000, sec * c.inRate);
      std::vector<int16_t> o(c.outRate);
      ASSERT_EQ(r.Resample(in.data(), c.inRate, o.data(), c.outRate), 0);
      out.insert(out.end(), o.begin(), o.end());
    }
    EXPECT_GT(SineSnr(out, c.freq, c.outRate, 10000, 64), 35.0) << c.inRate << " -> " << c.outRate;
  }
}

TEST(PolyphaseResample, EachInstanceKeepsItsOwnHistory) {
  const auto a = Sine(1000, 44100, 4410 * 4, 9000);
  const auto b = Sine(3000, 44100, 4410 * 4, 3000);
  PolyphaseResampler alone, ra, rb;
  std::vector<int16_t> expect(3200 * 4), got(3200 * 4), other(3200);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(alone.Resample(a.data() + 4410 * i, 4410, expect.data() + 3200 * i, 3200), 0);
    // Another stream resampled in between must not leak into this one.
    ASSERT_EQ(rb.Resample(b.data() + 4410 * i, 4410, other.data(), 3200), 0);
    ASSERT_EQ(ra.Resample(a.data() + 4410 * i, 4410, got.data() + 3200 * i, 3200), 0);
  }
  EXPECT_EQ(got, expect);
}

TEST(PolyphaseResample, RefusesFewerThan32Samples) {
  int16_t in[31] = {}, out[40], history[32] = {};
  EXPECT_EQ(PolyphaseResample(in, 31, out, 40, DefaultResampleTable(), history), -1);
  EXPECT_EQ(PolyphaseResample(nullptr, 64, out, 40, DefaultResampleTable(), history), -1);
}

}  // namespace
