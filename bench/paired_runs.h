#pragma once
// A job timed against its reference in one run: pairs in alternating order
// (job first, then reference first), so that a change of the machine's load
// falls on both; the figure is the median of the pairs' ratios.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace benchpairs {

inline double LoadAverage() {
  double l = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &l) != 1) l = -1;
    std::fclose(f);
  }
  return l;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Pairs {
  std::vector<double> job, reference, ratio;
  bool ok = true;
};

// job and reference return seconds (a job returns < 0 when it failed);
// scale multiplies the reference (2 when the job moves twice its bytes).
inline Pairs RunPairs(int count, const std::function<double()>& job, const std::function<double()>& reference,
                      double scale = 1) {
  Pairs p;
  for (int i = 0; i < count && p.ok; ++i) {
    double j, r;
    if (i % 2 == 0) {
      j = job();
      r = reference();
    } else {
      r = reference();
      j = job();
    }
    if (j < 0 || r <= 0) p.ok = false;
    p.job.push_back(j);
    p.reference.push_back(r * scale);
    p.ratio.push_back(r > 0 ? j / (r * scale) : 0);
  }
  return p;
}

// One line: figure, target, verdict, medians and the load around the run.
inline void Report(const char* what, const Pairs& p, double target, double loadBefore, double loadAfter) {
  const double ratio = Median(p.ratio);
  std::printf("%s: %.2fx the copy (target <= %.1fx) %s; median %.3f s against %.3f s, %zu pairs, load %.2f -> %.2f\n",
              what, ratio, target, !p.ok ? "FAIL" : ratio <= target ? "PASS" : "MISS", Median(p.job),
              Median(p.reference), p.ratio.size(), loadBefore, loadAfter);
}

}  // namespace benchpairs
