#pragma once
// The tool's seven words: how they are read, and the bounds a run needs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace thumb {

inline constexpr const char* kUsageText =
    "Example: [url] [saveas] [screenWidth] [screenHeight] [thumbWidth] [thumbHeight] [waitCapture]";

struct ThumbArgs {
  std::string url;
  std::string saveas;
  int16_t screenWidth = 0;
  int16_t screenHeight = 0;
  int16_t thumbWidth = 0;
  int16_t thumbHeight = 0;
  int16_t waitCapture = 0;  // ms between the end of loading and the capture
};

// Largest browser and thumbnail side: a screenshot of this size still fits
// one reply of the browser, and no caller asks for more than a large screen.
inline constexpr int kMaxSide = 4096;

// Text to a 16-bit integer the way the callers' numbers are read: an
// optional sign, digits, optionally a fraction, rounded to the nearest whole
// value with a half going to the even neighbour.  Nothing when it is not
// such a number or lies outside -32768..32767 once rounded.
std::optional<int16_t> TextToInt16(std::string_view text);

// A word of the page or the picture path: every comma stands for a blank,
// then every double quote is dropped.
std::string WordToText(std::string_view word);

struct ParsedCommandLine {
  bool usage = false;     // no words at all: show the usage text
  std::string error;      // set when the words cannot be used
  ThumbArgs args;
};

// Each argument is one word; words 1 and 2 are the page and the picture,
// 3 to 7 the numbers.  An empty word counts, so it shifts the rest.  The
// checks a run needs come after the conversion: a page, sizes from 1 to
// kMaxSide and a wait above 0 (the capture waits for a countdown of that
// length, which a wait of 0 or less never finishes).
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& words);

}  // namespace thumb
