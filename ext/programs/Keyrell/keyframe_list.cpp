#include "ext/programs/Keyrell/keyframe_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "plat/wmedia/program_run.h"

namespace keyrell {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<double> KeyTimesFromPackets(std::string_view csv) {
  std::vector<double> times;
  while (!csv.empty()) {
    const size_t nl = csv.find('\n');
    std::string_view line = Trim(csv.substr(0, nl));
    csv = nl == std::string_view::npos ? std::string_view{} : csv.substr(nl + 1);
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    const std::string_view time = Trim(line.substr(0, comma)), flags = line.substr(comma + 1);
    if (flags.find('K') == std::string_view::npos) continue;
    double t = 0;
    const auto [end, ec] = std::from_chars(time.data(), time.data() + time.size(), t);
    if (ec != std::errc() || end != time.data() + time.size() || !std::isfinite(t) || t < 0) continue;
    times.push_back(t);
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

std::string KeyframeText(const std::vector<double>& times) {
  std::string out;
  char line[64];
  for (double t : times) {
    std::snprintf(line, sizeof line, "%.3f\n", t);
    out += line;
  }
  return out;
}

std::optional<std::vector<double>> ListKeyFrames(const std::string& movie, const std::string& ffprobe) {
  std::string csv;
  // A long lecture has some ten thousand packets: a few hundred kilobytes.
  if (!plat::wmedia::ReadProgramOutput({ffprobe, "-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "packet=pts_time,flags", "-of", "csv=p=0", "--", movie},
                                       csv, 64u << 20, 120000))
    return std::nullopt;
  std::vector<double> times = KeyTimesFromPackets(csv);
  if (times.empty()) return std::nullopt;
  return times;
}

std::string TrimPathArgument(std::string_view arg) {
  while (!arg.empty() && arg.back() == ' ') arg.remove_suffix(1);
  return std::string(arg);
}

}  // namespace keyrell
