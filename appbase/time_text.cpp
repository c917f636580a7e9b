#include "appbase/time_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace modGlobal {
namespace {

std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string Fmt(const char* f, auto... v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v...);
  return buf;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// "00" for whole seconds, else "00.000".
std::string SecondsField(double s) {
  if (s == std::floor(s)) return Fmt("%02d", static_cast<int>(s));
  return Fmt("%06.3f", s);
}

}  // namespace

std::string FormatSeconds(int64_t seconds) {
  return Fmt("%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600), static_cast<long long>((seconds / 60) % 60),
             static_cast<long long>(seconds % 60));
}

std::string SecToRecTimeStr(float seconds) {
  double s = seconds;
  double h = std::floor(s / 3600);
  double m = std::fmod(std::floor(s / 60), 60.0);
  double rest = static_cast<float>(s - (h * 3600 + m * 60));
  return Fmt("%.0f:%02d:", h, static_cast<int>(m)) + SecondsField(rest);
}

std::string TenthsToTimeStr(int64_t tenths) {
  int64_t inMinute = tenths % 600;
  std::string sec = std::to_string(inMinute / 10);
  if (inMinute % 10 != 0) sec += "." + std::to_string(inMinute % 10);
  if (inMinute < 100) sec = "0" + sec;
  if (sec.find('.') == std::string::npos) sec += ".0";
  return Fmt("%lld:%02lld:", static_cast<long long>(tenths / 36000), static_cast<long long>((tenths / 600) % 60)) + sec;
}

std::string SecToTimeStr(float seconds) {
  double s = seconds;
  int64_t tenths = static_cast<int64_t>(std::floor(s * 10));
  int64_t inMinute = tenths % 600;
  return Fmt("%lld:%02lld:%02lld.%lld", static_cast<long long>(std::floor(s / 3600)),
             static_cast<long long>(static_cast<int64_t>(std::floor(s / 60)) % 60), static_cast<long long>(inMinute / 10),
             static_cast<long long>(inMinute % 10));
}

std::string GetTodayStr() {
  std::tm tm = LocalNow();
  return Fmt("%d/%d/%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string GetTimeStr() {
  std::tm tm = LocalNow();
  return Fmt("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string GetNowStr() { return GetTodayStr() + " " + GetTimeStr(); }

std::string GetNextNumber(std::string_view text, int& pos) {
  size_t i = pos < 1 ? 0 : static_cast<size_t>(pos - 1);
  while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) ++i;
  if (i >= text.size()) return "";
  pos = static_cast<int>(i + 1);
  size_t end = i;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return std::string(text.substr(i, end - i));
}

std::string NormalizeDate(std::string_view text) {
  long parts[3];
  int pos = 1;
  for (long& p : parts) {
    std::string run = GetNextNumber(text, pos);
    if (run.empty() || run.size() > 9) return "";
    p = std::stol(run);
    pos += static_cast<int>(run.size());
  }
  long y = parts[0], m = parts[1], d = parts[2];
  if (y < 100) y += y < 30 ? 2000 : 1900;  // two-digit years as the date parser reads them
  if (y > 9999 || m < 1 || m > 12 || d < 1) return "";
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int maxDay = kDays[m - 1] + (m == 2 && IsLeap(static_cast<int>(y)) ? 1 : 0);
  if (d > maxDay) return "";
  return Fmt("%04ld/%ld/%ld", y, m, d);
}

}  // namespace modGlobal
