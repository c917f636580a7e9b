// The real FFT against a naive transform, the Kaiser design rules, and the
// sample-rate converter's design values, block counts, length and sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "advedit/real_fft.h"
#include "advedit/resampler.h"

namespace {

using namespace advedit;

TEST(RealDft, MatchesNaiveTransformAndInverts) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int n : {4, 8, 16, 64, 512, 2048}) {
    std::vector<double> x(n);
    for (double& v : x) v = dist(rng);
    std::vector<double> a = x;
    std::vector<int> ip(static_cast<size_t>(std::sqrt(n) + 2), 0);
    std::vector<double> w(n / 2);
    RealDft(n, 1, a.data(), ip.data(), w.data());
    for (int k = 0; k <= n / 2; ++k) {
      double re = 0, im = 0;
      for (int j = 0; j < n; ++j) {
        const double t = 2.0 * std::numbers::pi * j * k / n;
        re += x[j] * std::cos(t);
        im += x[j] * std::sin(t);
      }
      if (k == 0) {
        EXPECT_NEAR(a[0], re, 1e-9) << n;
      } else if (k == n / 2) {
        EXPECT_NEAR(a[1], re, 1e-9) << n;
      } else {
        EXPECT_NEAR(a[2 * k], re, 1e-9) << n << " k " << k;
        EXPECT_NEAR(a[2 * k + 1], im, 1e-9) << n << " k " << k;
      }
    }
    RealDft(n, -1, a.data(), ip.data(), w.data());
    for (int j = 0; j < n; ++j) ASSERT_NEAR(a[j], x[j] * n / 2, 1e-9) << n;
  }
}

TEST(RealDft, ImpulseGivesFlatSpectrum) {
  std::vector<double> a(32, 0.0);
  a[0] = 1.0;
  std::vector<int> ip(8, 0);
  std::vector<double> w(16);
  RealDft(32, 1, a.data(), ip.data(), w.data());
  for (int k = 0; k < 32; ++k) EXPECT_NEAR(a[k], (k < 2 || k % 2 == 0) ? 1.0 : 0.0, 1e-12) << k;
}

TEST(FilterDesign, KaiserRulesAndBessel) {
  struct Row {
    double a, beta, factor;
  };
  for (const Row& r : {Row{21, 0, 0.9222}, Row{96, 9.62046, 6.131615598885794},
                       Row{120, 12.26526, 7.802924791086351}, Row{170, 17.77526, 11.284818941504179},
                       Row{200, 21.08126, 13.373955431754876}}) {
    EXPECT_NEAR(KaiserBeta(r.a), r.beta, 1e-9) << r.a;
    EXPECT_NEAR(KaiserLengthFactor(r.a), r.factor, 1e-12) << r.a;
  }
  EXPECT_NEAR(KaiserBeta(50), 4.533514120981248, 1e-12);
  struct I0 {
    double x, v;
  };
  for (const I0& r : {I0{0, 1}, I0{8.5, 683.1619269901158}, I0{12.5, 30596.335155785153},
                      I0{17.77526, 4998560.202565475}, I0{-8.5, 683.1619269901158}})
    EXPECT_NEAR(BesselI0(r.x) / r.v, 1.0, 1e-14) << r.x;
  EXPECT_DOUBLE_EQ(WindowedSincTap(0, 101, 4000, 32000, 9.0), 0.25);
  EXPECT_NEAR(KaiserWindow(50, 101, 9.0), 1.0 / BesselI0(9.0), 1e-15);
}

TEST(Resampler, DesignValuesOfTheCallersSettings) {
  struct Row {
    int s, g, osf, K, R, C;
    double fcP;
    int M, N;
    double fcF;
    int delay;
  };
  const Row rows[] = {
      {8000, 8000, 1, 31, 4, 8, 10000, 65535, 131072, 4000, 32767},
      {11025, 25, 3, 3749, 1280, 3, 26756, 65535, 131072, 5512, 10922},
      {16000, 16000, 1, 47, 2, 24, 12000, 65535, 131072, 8000, 32767},
      {22050, 50, 3, 4309, 640, 7, 29512.5, 65535, 131072, 11025, 10922},
      {44100, 100, 2, 7223, 160, 46, 33075, 65535, 131072, 15992.4, 11896},
      {48000, 16000, 2, 47, 1, 48, 36000, 65535, 131072, 15991.7, 10930},
      {96000, 32000, 1, 1, 1, 1, 0, 65535, 131072, 15991.7, 10922},
  };
  for (const Row& r : rows) {
    ResampleParams p;
    p.sourceRate = r.s;
    auto rs = p.CreateResampler();
    ASSERT_TRUE(rs) << r.s;
    const ResamplerDesign& d = rs->design();
    EXPECT_EQ(d.g, r.g) << r.s;
    EXPECT_EQ(d.osf, r.osf) << r.s;
    EXPECT_EQ(d.K, r.K) << r.s;
    EXPECT_EQ(d.R, r.R) << r.s;
    EXPECT_EQ(d.C, r.C) << r.s;
    if (r.fcP > 0) {
      EXPECT_NEAR(d.fcP, r.fcP, 0.5) << r.s;
    }
    EXPECT_EQ(d.M, r.M) << r.s;
    EXPECT_EQ(d.N, r.N) << r.s;
    EXPECT_NEAR(d.fcF, r.fcF, 0.5) << r.s;
    EXPECT_EQ(d.delayFrames, r.delay) << r.s;
  }
}

TEST(Resampler, SupportedRatios) {
  for (int s : {22050, 11025, 24000, 12000, 44100, 48000, 88200, 96000, 8000, 16000}) {
    ResampleParams p;
    p.sourceRate = s;
    EXPECT_TRUE(p.CreateResampler()) << s;
  }
  for (int s : {32000, 20000, 7000, 0, -44100}) {
    ResampleParams p;
    p.sourceRate = s;
    EXPECT_FALSE(p.CreateResampler()) << s;
  }
  ResampleParams bad;
  bad.sourceRate = 44100;
  bad.inputBits = 12;
  EXPECT_FALSE(bad.CreateResampler());
}

TEST(Resampler, BlocksOf22050Hz) {
  ResampleParams p;
  p.sourceRate = 22050;
  auto rs = p.CreateResampler();
  ASSERT_TRUE(rs);
  std::vector<uint8_t> silence(1 << 20, 0);
  // Each block takes what it needs; the first loses the delay.
  const uint32_t expect[] = {21846 - 10922, 21845, 21845};
  for (uint32_t want : expect) {
    const uint32_t before = rs->output.length;
    const int32_t used = rs->Process(silence.data(), static_cast<uint32_t>(silence.size()), 0);
    ASSERT_GT(used, 0);
    EXPECT_EQ((rs->output.length - before) / 2, want);
  }
}

TEST(Resampler, WaitsForAWholeBlock) {
  ResampleParams p;
  p.sourceRate = 44100;
  p.channels = 2;
  auto rs = p.CreateResampler();
  ASSERT_TRUE(rs);
  std::vector<uint8_t> bytes(131072, 0);
  EXPECT_EQ(rs->Process(bytes.data(), 131071, 0), 0);
  EXPECT_EQ(rs->output.length, 0u);
  EXPECT_EQ(rs->Process(bytes.data(), 131072, 0), 131072);
}

struct Fit {
  double amplitude, phase, residualDb;
};

// Least-squares fit of a sine of frequency f (at rate r) to v[from..to),
// against the phase of sin(2 pi f n / r); the rest as power relative to it.
Fit FitSine(const std::vector<double>& v, size_t from, size_t to, double f, double r) {
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
  for (size_t n = from; n < to; ++n) {
    const double t = 2.0 * std::numbers::pi * f * static_cast<double>(n) / r;
    const double s = std::sin(t), c = std::cos(t);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    ys += v[n] * s;
    yc += v[n] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double res = 0, sig = 0;
  for (size_t n = from; n < to; ++n) {
    const double t = 2.0 * std::numbers::pi * f * static_cast<double>(n) / r;
    const double fit = a * std::sin(t) + b * std::cos(t);
    res += (v[n] - fit) * (v[n] - fit);
    sig += fit * fit;
  }
  return {std::hypot(a, b), std::atan2(b, a), 10.0 * std::log10(res / sig)};
}

// Converts 16-bit mono samples fed in 32768-byte pieces, as the imports do.
std::vector<int16_t> Convert(CResampler& rs, const std::vector<int16_t>& in) {
  std::vector<int16_t> out;
  auto take = [&] {
    const size_t n = rs.output.length / 2;
    if (n == 0) return;
    const size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, rs.output.bytes(), n * 2);
    rs.output.Consume(static_cast<uint32_t>(n * 2));
  };
  const auto* bytes = reinterpret_cast<const uint8_t*>(in.data());
  const size_t total = in.size() * 2;
  for (size_t at = 0; at < total; at += 32768) {
    rs.input.Append(bytes + at, static_cast<uint32_t>(std::min<size_t>(32768, total - at)));
    rs.Run(0);
    take();
  }
  rs.Run(1);
  take();
  return out;
}

std::vector<int16_t> Sine(int rate, size_t frames, double f, double amp) {
  std::vector<int16_t> v(frames);
  for (size_t n = 0; n < frames; ++n)
    v[n] = static_cast<int16_t>(std::lround(amp * 32767 * std::sin(2.0 * std::numbers::pi * f * n / rate)));
  return v;
}

TEST(Resampler, SineThroughEveryProfile) {
  for (int profile = 0; profile <= 4; ++profile) {
    for (int s : {11025, 22050, 44100, 48000}) {
      ResampleParams p;
      p.sourceRate = s;
      p.profile = profile;
      auto rs = p.CreateResampler();
      ASSERT_TRUE(rs);
      const size_t frames = static_cast<size_t>(s) * 3 / 2;
      const auto out = Convert(*rs, Sine(s, frames, 1000.0, 0.5));
      const size_t expect = (frames * 32000 + s - 1) / s;
      ASSERT_EQ(out.size(), expect) << profile << " " << s;
      std::vector<double> v(out.begin(), out.end());
      for (double& x : v) x /= 32767.0;
      // Away from the ends, where the filters ramp in and out.
      const Fit fit = FitSine(v, 2000, out.size() - 2000, 1000.0, 32000.0);
      const double db = 20.0 * std::log10(fit.amplitude / 0.5);
      EXPECT_LT(std::fabs(db), 0.5) << "profile " << profile << " rate " << s;
      EXPECT_LT(fit.residualDb, -60.0) << "profile " << profile << " rate " << s;
      // The delay is removed: the output is in step with the source to a
      // few output samples (a 1 kHz period is 32 of them).
      EXPECT_LT(std::fabs(fit.phase), 0.7) << "profile " << profile << " rate " << s;
    }
  }
}

TEST(Resampler, LengthIsTheConvertedInputLength) {
  for (int s : {22050, 44100}) {
    for (size_t frames : {size_t{1}, size_t{1000}, size_t{15063}, size_t{32768}, size_t{65536}, size_t{100001}}) {
      ResampleParams p;
      p.sourceRate = s;
      auto rs = p.CreateResampler();
      ASSERT_TRUE(rs);
      const auto out = Convert(*rs, Sine(s, frames, 440.0, 0.3));
      EXPECT_EQ(out.size(), (frames * 32000 + s - 1) / s) << s << " " << frames;
    }
  }
}

TEST(Resampler, StereoChannelsStaySeparate) {
  ResampleParams p;
  p.sourceRate = 48000;
  p.channels = 2;
  auto rs = p.CreateResampler();
  ASSERT_TRUE(rs);
  const size_t frames = 48000;
  std::vector<int16_t> in(frames * 2);
  const auto left = Sine(48000, frames, 1000.0, 0.5);
  for (size_t n = 0; n < frames; ++n) in[2 * n] = left[n];  // right stays silent
  rs->input.Append(in.data(), static_cast<uint32_t>(in.size() * 2));
  rs->Run(0);
  rs->Run(1);
  const auto* o = reinterpret_cast<const int16_t*>(rs->output.bytes());
  const size_t outFrames = rs->output.length / 4;
  ASSERT_EQ(outFrames, 32000u);
  int maxRight = 0, maxLeft = 0;
  for (size_t n = 0; n < outFrames; ++n) {
    maxLeft = std::max(maxLeft, std::abs(static_cast<int>(o[2 * n])));
    maxRight = std::max(maxRight, std::abs(static_cast<int>(o[2 * n + 1])));
  }
  EXPECT_GT(maxLeft, 16000);
  EXPECT_LE(maxRight, 1);
}

TEST(Resampler, OverloadSaturatesAndSilenceIsByte128) {
  ResampleParams p;
  p.sourceRate = 44100;
  p.inputFloat = 1;
  p.inputBits = 64;
  auto rs = p.CreateResampler();
  ASSERT_TRUE(rs);
  std::vector<double> in(44100);
  for (size_t n = 0; n < in.size(); ++n) in[n] = 1.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * n / 44100);
  rs->input.Append(in.data(), static_cast<uint32_t>(in.size() * 8));
  rs->Run(0);
  rs->Run(1);
  const auto* o = reinterpret_cast<const int16_t*>(rs->output.bytes());
  const size_t count = rs->output.length / 2;
  ASSERT_EQ(count, 32000u);
  int top = 0, bottom = 0;
  for (size_t n = 2000; n < count - 2000; ++n) {
    const double ideal = std::sin(2.0 * std::numbers::pi * 1000.0 * n / 32000);
    if (ideal > 0.9) {
      EXPECT_GT(o[n], 30000) << n;  // a wrapped value would be negative
    }
    if (ideal < -0.9) {
      EXPECT_LT(o[n], -30000) << n;
    }
    top += o[n] == 32767;
    bottom += o[n] == -32768;
  }
  EXPECT_GT(top, 100);
  EXPECT_GT(bottom, 100);

  ResampleParams q;
  q.sourceRate = 22050;
  q.outputBits = 8;
  auto quiet = q.CreateResampler();
  ASSERT_TRUE(quiet);
  std::vector<int16_t> zeros(5000, 0);
  quiet->input.Append(zeros.data(), 10000);
  quiet->Run(1);
  ASSERT_EQ(quiet->output.length, (5000u * 32000 + 22049) / 22050);
  for (uint32_t i = 0; i < quiet->output.length; ++i) ASSERT_EQ(quiet->output.bytes()[i], 128);
}

}  // namespace
