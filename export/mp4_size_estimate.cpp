#include "export/mp4_size_estimate.h"

#include <cmath>

namespace zqexport {
namespace {

constexpr double kLargestMovieBytes = 1932735283.0;

int64_t Round(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

}  // namespace

Mp4SizeEstimate EstimateMp4Size(int64_t durationMs, int32_t width, int32_t height, int64_t mediaBytes) {
  Mp4SizeEstimate e;
  if (durationMs <= 0) return e;
  const double duration = static_cast<double>(durationMs);
  e.allowedKbps = Round(kLargestMovieBytes / duration * 8);
  e.estimatedKbps = Round(width * 0.00153 * height);
  e.sourceKbps = Round(static_cast<double>(mediaBytes) / duration * 8);
  if (e.estimatedKbps > 5 * e.sourceKbps) e.estimatedKbps = 5 * e.sourceKbps;
  e.tooBig = e.estimatedKbps > e.allowedKbps;
  return e;
}

}  // namespace zqexport
