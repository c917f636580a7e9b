#include "export/mp4_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace zqexport {

int32_t RoundDown4(int32_t v) { return v - v % 4; }

// The default rounding mode goes to the nearest value, halves to even.
int64_t RoundHalfEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

int32_t DefaultBitrate(int32_t width, int32_t height) {
  const int64_t kbps = RoundHalfEven(static_cast<double>(width) * height * 0.00058);
  return static_cast<int32_t>(std::clamp<int64_t>(kbps, kMinBitrate, kMaxBitrate));
}

int32_t BoxNumber(const std::string& text) {
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    v = std::min<int64_t>(v * 10 + (c - '0'), INT32_MAX);
  }
  return static_cast<int32_t>(v);
}

int32_t ClampBitrate(const std::string& text) { return std::clamp(BoxNumber(text), kMinBitrate, kMaxBitrate); }

namespace {

// One side typed, the other derived by the media's ratio; `lo` is the typed
// side's minimum, `otherLo` the derived side's.
Size ApplySide(int32_t typed, int32_t mediaTyped, int32_t mediaOther, bool keepRatio, int32_t current, int32_t lo,
               int32_t otherLo) {
  int32_t a = std::clamp(RoundDown4(typed), lo, kMaxSide);
  int32_t other = current;
  if (keepRatio && mediaTyped > 0 && mediaOther > 0) {
    int64_t h = RoundHalfEven(static_cast<double>(a) * mediaOther / mediaTyped);
    h -= h % 4;
    if (h > kMaxSide) {
      a = RoundDown4(static_cast<int32_t>(RoundHalfEven(static_cast<double>(mediaTyped) * kMaxSide / mediaOther)));
      h = kMaxSide;
    } else if (h < otherLo) {
      a = RoundDown4(static_cast<int32_t>(RoundHalfEven(static_cast<double>(mediaTyped) * otherLo / mediaOther)));
      h = otherLo;
    }
    other = static_cast<int32_t>(h);
  }
  return {a, other};
}

}  // namespace

Size ApplyWidth(int32_t typed, Size media, bool keepRatio, int32_t currentHeight) {
  const Size s = ApplySide(typed, media.width, media.height, keepRatio, currentHeight, kMinWidth, kMinHeight);
  return {s.width, s.height};
}

Size ApplyHeight(int32_t typed, Size media, bool keepRatio, int32_t currentWidth) {
  const Size s = ApplySide(typed, media.height, media.width, keepRatio, currentWidth, kMinHeight, kMinWidth);
  return {s.height, s.width};
}

std::vector<std::string> CameraSizes(int32_t code) {
  std::vector<std::string> sizes;
  if (code > 3) sizes.push_back("320x240");
  if (code > 1) sizes.push_back("240x180");
  sizes.push_back("160x120");
  return sizes;
}

std::optional<CameraArea> CameraPlacement(int position, const std::string& cameraSize, Size out) {
  if (position == kNoCamera) return CameraArea{0, 0, 0, 0};
  const size_t x = cameraSize.find('x');
  if (x == std::string::npos) return std::nullopt;
  const int32_t w = BoxNumber(cameraSize.substr(0, x)), h = BoxNumber(cameraSize.substr(x + 1));
  if (w <= 0 || h <= 0 || h > out.height || w > out.width) return std::nullopt;
  switch (position) {
    case kTopRight: return CameraArea{w, h, 0, out.width - w};
    case kBottomRight: return CameraArea{w, h, out.height - h, out.width - w};
    case kTopLeft: return CameraArea{w, h, 0, 0};
    case kBottomLeft: return CameraArea{w, h, out.height - h, 0};
    default: return std::nullopt;
  }
}

std::string ChooseOutputFolder(const std::string& mediaFile) {
  std::error_code ec;
  std::string folder = mediaFile + ".mp4";
  for (int n = 1; std::filesystem::exists(folder, ec) || ec; ++n) folder = mediaFile + ".mp4(" + std::to_string(n) + ")";
  return folder;
}

std::string ProgressText(const std::string& prefix, double percent) {
  char number[32];
  std::snprintf(number, sizeof number, "%05.2f", percent);
  return prefix + " ... " + number + "%";
}

std::optional<double> PercentOf(int64_t position, int64_t duration) {
  if (duration <= 0) return std::nullopt;
  const double p = static_cast<double>(position) * 100.0 / static_cast<double>(duration);
  if (p < 0 || p > 100) return std::nullopt;
  return p;
}

}  // namespace zqexport
