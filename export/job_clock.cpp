#include "export/job_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "appbase/common_text.h"
#include "appbase/language.h"

namespace zqexport {
namespace {

// Below this share, or this soon after the start, a forecast is a guess.
constexpr double kMinPercent = 1.0;
constexpr double kMinSeconds = 2.0;

std::string Clock(double seconds) {
  const long s = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

std::string Filled(const char* key, const char* def, double seconds) {
  std::string text = modLanguage::GetLangText("frmCommon", key, def);
  modGlobal::ReplaceAll(text, "%s", Clock(seconds));
  return text;
}

}  // namespace

std::string ElapsedRemainingText(double elapsedSeconds, double percent) {
  const std::string elapsed = Filled("msgElapsed", "%s elapsed", elapsedSeconds);
  if (percent < kMinPercent || elapsedSeconds < kMinSeconds || percent > 100) return elapsed;
  const double left = elapsedSeconds * (100 - percent) / percent;
  return elapsed + ", " + Filled("msgRemaining", "about %s left", left);
}

}  // namespace zqexport
