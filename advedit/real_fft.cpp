#include "advedit/real_fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace advedit {
namespace {

// Complex radix-2 FFT of m points (interleaved re/im) with kernel
// e^{sign 2 pi i jk/m}; w holds cos/sin of 2 pi k/m for k < m/2.
void ComplexFft(int m, int sign, double* a, const double* w) {
  for (int i = 1, j = 0; i < m; ++i) {
    int bit = m >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) {
      std::swap(a[2 * i], a[2 * j]);
      std::swap(a[2 * i + 1], a[2 * j + 1]);
    }
  }
  for (int len = 2; len <= m; len <<= 1) {
    const int half = len >> 1;
    const int stride = m / len;
    for (int start = 0; start < m; start += len) {
      for (int k = 0; k < half; ++k) {
        const double wr = w[2 * k * stride];
        const double wi = sign * w[2 * k * stride + 1];
        double* u = a + 2 * (start + k);
        double* v = a + 2 * (start + k + half);
        const double vr = v[0] * wr - v[1] * wi;
        const double vi = v[0] * wi + v[1] * wr;
        v[0] = u[0] - vr;
        v[1] = u[1] - vi;
        u[0] += vr;
        u[1] += vi;
      }
    }
  }
}

}  // namespace

void RealDft(int n, int dir, double* a, int* ip, double* w) {
  const int m = n / 2;
  if (ip[0] != n) {  // the table depends on the exact size
    for (int k = 0; k < m / 2; ++k) {
      const double t = 2.0 * std::numbers::pi * k / m;
      w[2 * k] = std::cos(t);
      w[2 * k + 1] = std::sin(t);
    }
    ip[0] = n;
    ip[1] = n;
  }
  const double step = 2.0 * std::numbers::pi / n;
  if (dir >= 0) {
    ComplexFft(m, +1, a, w);
    // Split the half-length transform into the real spectrum: pairs k, m-k.
    for (int k = 1; k <= m / 2; ++k) {
      const int j = m - k;
      const double zkr = a[2 * k], zki = a[2 * k + 1];
      const double zjr = a[2 * j], zji = a[2 * j + 1];
      auto bin = [&](int kk, double pr, double pi, double qr, double qi, double& xr, double& xi) {
        // E = (Zk + conj Zj)/2, O = (Zk - conj Zj)/(2i), X = E + e^{+i step k} O
        const double er = 0.5 * (pr + qr), ei = 0.5 * (pi - qi);
        const double or_ = 0.5 * (pi + qi), oi = -0.5 * (pr - qr);
        const double c = std::cos(step * kk), s = std::sin(step * kk);
        xr = er + c * or_ - s * oi;
        xi = ei + c * oi + s * or_;
      };
      double xkr, xki, xjr, xji;
      bin(k, zkr, zki, zjr, zji, xkr, xki);
      bin(j, zjr, zji, zkr, zki, xjr, xji);
      a[2 * k] = xkr;
      a[2 * k + 1] = xki;
      a[2 * j] = xjr;
      a[2 * j + 1] = xji;
    }
    const double r0 = a[0], i0 = a[1];
    a[0] = r0 + i0;
    a[1] = r0 - i0;
    return;
  }
  // Inverse: rebuild the half-length spectrum Z = E + iO, then transform back.
  const double x0 = a[0], xm = a[1];
  a[0] = x0 + xm;  // scaled by 2 like the other bins (E + iO without the 1/2)
  a[1] = x0 - xm;
  for (int k = 1; k <= m / 2; ++k) {
    const int j = m - k;
    const double xkr = a[2 * k], xki = a[2 * k + 1];
    const double xjr = a[2 * j], xji = a[2 * j + 1];
    auto bin = [&](int kk, double pr, double pi, double qr, double qi, double& zr, double& zi) {
      // E = (Xk + conj Xj), O = (Xk - conj Xj) e^{-i step k}, Z = E + iO
      const double er = pr + qr, ei = pi - qi;
      const double dr = pr - qr, di = pi + qi;
      const double c = std::cos(step * kk), s = std::sin(step * kk);
      const double or_ = dr * c + di * s, oi = di * c - dr * s;
      zr = er - oi;
      zi = ei + or_;
    };
    double zkr, zki, zjr, zji;
    bin(k, xkr, xki, xjr, xji, zkr, zki);
    bin(j, xjr, xji, xkr, xki, zjr, zji);
    a[2 * k] = zkr;
    a[2 * k + 1] = zki;
    a[2 * j] = zjr;
    a[2 * j + 1] = zji;
  }
  // Z carries a factor 2 here; the m-point inverse adds m, and n/2 = m is
  // wanted, so halve.
  ComplexFft(m, -1, a, w);
  for (int i = 0; i < n; ++i) a[i] *= 0.5;
}

double BesselI0(double x) {
  const double q = x * x / 4.0;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 500; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

double KaiserBeta(double a) {
  if (a <= 21.0) return 0.0;
  if (a <= 50.0) return 0.5842 * std::pow(a - 21.0, 0.4) + 0.07886 * (a - 21.0);
  return 0.1102 * (a - 8.7);
}

double KaiserLengthFactor(double a) {
  if (a <= 21.0) return 0.9222;
  return (a - 7.95) * 0.06963788300835655;
}

double KaiserWindow(int i, int n, double beta) {
  const double r = 2.0 * i / (n - 1.0);
  const double v = 1.0 - r * r;
  return BesselI0(beta * std::sqrt(v > 0.0 ? v : 0.0)) / BesselI0(beta);
}

double WindowedSincTap(int i, int n, double fc, double r, double beta) {
  const double x = 2.0 * std::numbers::pi * fc * i / r;
  const double sinc = i == 0 ? 1.0 : std::sin(x) / x;
  return KaiserWindow(i, n, beta) * (2.0 * fc / r) * sinc;
}

}  // namespace advedit
