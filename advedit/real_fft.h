#pragma once
// Real FFT with a packed spectrum and the Kaiser-window design rules of the
// sample-rate converter.
#include <cstdint>

namespace advedit {

// In place on n doubles (n a power of two, n >= 4).  dir >= 0: forward
// transform with kernel e^{+2 pi i jk/n} into the packed spectrum
// a[0] = R[0], a[1] = R[n/2], a[2k] = R[k], a[2k+1] = I[k].  dir < 0: the
// unscaled inverse, so forward then inverse multiplies by n/2.  ip holds at
// least 2 ints (ip[0] = 0 before the first call); w holds n/2 doubles.
void RealDft(int n, int dir, double* a, int* ip, double* w);

double BesselI0(double x);
double KaiserBeta(double attenuation);
double KaiserLengthFactor(double attenuation);
// Window value for tap i of an odd n-tap filter.
double KaiserWindow(int i, int n, double beta);
// Tap i of an n-tap linear-phase low-pass with cutoff fc at rate r.
double WindowedSincTap(int i, int n, double fc, double r, double beta);

}  // namespace advedit
