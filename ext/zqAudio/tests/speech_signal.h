#pragma once
// A deterministic speech-like test signal at 32000 Hz: voiced syllables (a
// gliding glottal pulse train through three formant resonators), fricative
// noise bursts and pauses.  Also the delay-aligned signal-to-noise measure.
#include <cmath>
#include <cstdint>
#include <vector>

namespace zqaudio_test {

class Lcg {
 public:
  explicit Lcg(uint32_t seed) : s_(seed) {}
  double Next() {  // -1 .. 1
    s_ = s_ * 1664525u + 1013904223u;
    return static_cast<double>(s_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  uint32_t s_;
};

// Two-pole resonator at f Hz with bandwidth bw Hz.
class Resonator {
 public:
  void Set(double f, double bw, double rate) {
    const double r = std::exp(-M_PI * bw / rate);
    a1_ = 2 * r * std::cos(2 * M_PI * f / rate);
    a2_ = -r * r;
    g_ = 1 - r;
  }
  double Step(double x) {
    const double y = g_ * x + a1_ * y1_ + a2_ * y2_;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double a1_ = 0, a2_ = 0, g_ = 0, y1_ = 0, y2_ = 0;
};

inline std::vector<int16_t> SpeechLike(int samples, uint32_t seed = 7, double peak = 12000) {
  constexpr double kRate = 32000;
  std::vector<double> out(samples, 0.0);
  Lcg rnd(seed);
  Resonator f1, f2, f3;
  int pos = 0;
  double phase = 0;
  while (pos < samples) {
    const int voiced = static_cast<int>(kRate * (0.12 + 0.1 * (rnd.Next() + 1)));
    const double fa = 500 + 250 * rnd.Next(), fb = 1500 + 500 * rnd.Next();
    const double p0 = 120 + 30 * rnd.Next(), p1 = p0 + 40 * rnd.Next();
    for (int i = 0; i < voiced && pos < samples; ++i, ++pos) {
      const double t = static_cast<double>(i) / voiced;
      f1.Set(fa + 100 * t, 80, kRate);
      f2.Set(fb - 200 * t, 120, kRate);
      f3.Set(2600, 200, kRate);
      phase += (p0 + (p1 - p0) * t) / kRate;
      double src = 0;
      if (phase >= 1) {
        phase -= 1;
        src = 1;
      }
      src += 0.02 * rnd.Next();
      const double env = std::sin(M_PI * t);
      out[pos] = env * (f1.Step(src) * 1.0 + f2.Step(src) * 0.6 + f3.Step(src) * 0.3);
    }
    const int fric = static_cast<int>(kRate * 0.05 * (rnd.Next() + 1));
    double prev = 0;
    for (int i = 0; i < fric && pos < samples; ++i, ++pos) {
      const double n = rnd.Next();
      out[pos] = 0.08 * (n - prev) * std::sin(M_PI * i / fric);
      prev = n;
    }
    const int pause = static_cast<int>(kRate * 0.04 * (rnd.Next() + 1));
    pos += pause;
  }
  double maxAbs = 1e-9;
  for (double v : out) maxAbs = std::max(maxAbs, std::fabs(v));
  std::vector<int16_t> pcm(samples);
  for (int i = 0; i < samples; ++i) pcm[i] = static_cast<int16_t>(std::lround(out[i] * peak / maxAbs));
  return pcm;
}

struct Alignment {
  int delay = 0;
  double snrDb = 0;
};

// The delay (0..maxDelay samples) that best lines the decoded signal up with
// the source, and the signal-to-noise ratio at that delay.
inline Alignment Align(const std::vector<int16_t>& src, const std::vector<int16_t>& dec,
                       int maxDelay = 1200) {
  Alignment best{0, -1e9};
  const size_t n = std::min(src.size(), dec.size());
  for (int d = 0; d <= maxDelay; ++d) {
    double sig = 0, err = 0;
    for (size_t i = 0; i + d < n; ++i) {
      const double s = src[i], e = s - dec[i + d];
      sig += s * s;
      err += e * e;
    }
    const double snr = 10 * std::log10(sig / std::max(err, 1e-9));
    if (snr > best.snrDb) best = {d, snr};
  }
  return best;
}

}  // namespace zqaudio_test
