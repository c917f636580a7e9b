#include "thumb/command_line.h"

#include <array>

namespace thumb {

std::optional<int16_t> TextToInt16(std::string_view t) {
  size_t p = 0;
  bool negative = false;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) negative = t[p++] == '-';
  const size_t intStart = p;
  while (p < t.size() && t[p] >= '0' && t[p] <= '9') ++p;
  std::string_view whole = t.substr(intStart, p - intStart);
  std::string_view fraction;
  if (p < t.size() && t[p] == '.') {
    const size_t fracStart = ++p;
    while (p < t.size() && t[p] >= '0' && t[p] <= '9') ++p;
    fraction = t.substr(fracStart, p - fracStart);
  }
  if (p != t.size() || (whole.empty() && fraction.empty())) return std::nullopt;
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  if (whole.size() > 6) return std::nullopt;
  int32_t value = 0;
  for (char c : whole) value = value * 10 + (c - '0');
  // Exactly one half when the fraction is 5 followed by zeros only.
  if (!fraction.empty() && fraction.front() >= '5') {
    const bool moreThanHalf =
        fraction.front() > '5' || fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
    if (moreThanHalf || value % 2 == 1) ++value;
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

std::string WordToText(std::string_view word) {
  std::string out;
  for (char c : word) {
    if (c == '"') continue;
    out += c == ',' ? ' ' : c;
  }
  return out;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& words) {
  ParsedCommandLine r;
  if (words.empty()) {
    r.usage = true;
    return r;
  }
  if (words.size() < 7) {
    r.error = "thumb: 7 arguments are needed, " + std::to_string(words.size()) + " were given";
    return r;
  }
  r.args.url = WordToText(words[0]);
  r.args.saveas = WordToText(words[1]);
  static constexpr std::array<const char*, 5> kNames = {"screenWidth", "screenHeight", "thumbWidth",
                                                         "thumbHeight", "waitCapture"};
  std::array<int16_t*, 5> fields = {&r.args.screenWidth, &r.args.screenHeight, &r.args.thumbWidth,
                                    &r.args.thumbHeight, &r.args.waitCapture};
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::optional<int16_t> v = TextToInt16(words[i + 2]);
    if (!v) {
      r.error = std::string("thumb: ") + kNames[i] + " \"" + words[i + 2] +
                "\" is not a number from -32768 to 32767";
      return r;
    }
    *fields[i] = *v;
  }
  if (r.args.url.empty()) {
    r.error = "thumb: the page to render (url) is empty";
    return r;
  }
  if (r.args.saveas.empty()) {
    r.error = "thumb: the picture to write (saveas) is empty";
    return r;
  }
  for (size_t i = 0; i < 4; ++i) {
    if (*fields[i] < 1 || *fields[i] > kMaxSide) {
      r.error = std::string("thumb: ") + kNames[i] + " must be from 1 to " + std::to_string(kMaxSide) +
                ", not " + std::to_string(*fields[i]);
      return r;
    }
  }
  if (r.args.waitCapture <= 0) {
    r.error = "thumb: waitCapture must be more than 0 ms, not " + std::to_string(r.args.waitCapture);
    return r;
  }
  return r;
}

}  // namespace thumb
