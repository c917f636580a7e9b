#pragma once
// The MP4 dialog's rules for sizes, bit rates, the camera corner, the output
// folder and the progress text, apart from the form.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zqexport {

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size&) const = default;
};

inline constexpr int32_t kMinBitrate = 300, kMaxBitrate = 12000;
inline constexpr int32_t kMinWidth = 240, kMinHeight = 180, kMaxSide = 1920;

int32_t RoundDown4(int32_t v);
// Nearest integer, halves to even.
int64_t RoundHalfEven(double v);

// width x height x 0.00058, kept within 300..12000.
int32_t DefaultBitrate(int32_t width, int32_t height);
// The bit-rate box's text when it is left: empty is 0; kept within 300..12000.
int32_t ClampBitrate(const std::string& text);
// The number a size box holds (digits only; empty or too long is 0 or the
// largest number).
int32_t BoxNumber(const std::string& text);

// A typed width (height) applied against the media's rounded size; with
// keepRatio the other side follows.
Size ApplyWidth(int32_t typed, Size media, bool keepRatio, int32_t currentHeight);
Size ApplyHeight(int32_t typed, Size media, bool keepRatio, int32_t currentWidth);

// The camera sizes offered for the camera size code (1, 2, 4; 0 none).
std::vector<std::string> CameraSizes(int32_t code);

enum CameraPosition { kTopRight = 0, kBottomRight, kTopLeft, kBottomLeft, kNoCamera };
struct CameraArea {
  int32_t width, height, top, left;
  bool operator==(const CameraArea&) const = default;
};
// The placement call for a camera picture of the given size ("320x240") in
// an output of size out; nullopt when it does not fit (no call is made).
std::optional<CameraArea> CameraPlacement(int position, const std::string& cameraSize, Size out);

// mediaFile + ".mp4", or + ".mp4(n)" with the smallest n >= 1 that is free.
std::string ChooseOutputFolder(const std::string& mediaFile);

// prefix + " ... " + percent as "00.00" + "%".
std::string ProgressText(const std::string& prefix, double percent);
// Percent of duration reached at position; nullopt when it is outside 0..100
// or there is no duration to divide by.
std::optional<double> PercentOf(int64_t position, int64_t duration);

}  // namespace zqexport
