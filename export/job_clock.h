#pragma once
// The time a long export has taken and, from its share done, the time it
// will still take: shown beside its progress.
#include <chrono>
#include <string>

namespace zqexport {

// "0:12 elapsed, about 0:30 left"; only the elapsed time until the share
// done (0..100) is enough to tell the rest by.
std::string ElapsedRemainingText(double elapsedSeconds, double percent);

class JobClock {
 public:
  JobClock() { Restart(); }
  void Restart() { start_ = std::chrono::steady_clock::now(); }
  double ElapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  // The times at percent done.
  std::string Text(double percent) const { return ElapsedRemainingText(ElapsedSeconds(), percent); }
  // text + " (" + the times + ")", for a line with room for both.
  std::string With(const std::string& text, double percent) const { return text + " (" + Text(percent) + ")"; }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace zqexport
