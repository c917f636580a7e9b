#include "audioeditor/page_thumbnail.h"

#include <cmath>
#include <cstdlib>

namespace audioeditor::pages {

namespace {

std::optional<int32_t> TagNumber(const std::string& xml, const std::string& tag) {
  const std::string open = "<" + tag + ">";
  const size_t at = xml.find(open);
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + open.size();
  const size_t to = xml.find('<', from);
  const std::string text = xml.substr(from, to == std::string::npos ? std::string::npos : to - from);
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || v < 0 || v > 32767) return std::nullopt;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  if (*end != '\0') return std::nullopt;
  return static_cast<int32_t>(v);
}

}  // namespace

std::string ThumbnailName(const std::string& rowUrl) {
  const size_t slash = rowUrl.find_first_of("/\\");
  if (slash == std::string::npos || slash == 0) return {};
  const std::string name = rowUrl.substr(0, slash);
  if (name == "." || name == "..") return {};
  return name;
}

std::optional<VideoSize> ReadVideoSize(const std::string& xml) {
  const auto w = TagNumber(xml, "width"), h = TagNumber(xml, "height");
  if (!w || !h) return std::nullopt;
  return VideoSize{*w, *h};
}

Rect CaptureRect(const Rect& area, const std::optional<VideoSize>& video) {
  Rect r = area;
  if (video && video->width > 0 && video->height > 0) {
    r.left = static_cast<int32_t>(std::nearbyint((area.right - area.left - video->width) / 2.0 + area.left));
    r.top = static_cast<int32_t>(std::nearbyint((area.bottom - area.top - video->height) / 2.0 + area.top - 30));
    r.right = r.left + video->width;
    r.bottom = r.top + video->height;
  }
  return {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
}

}  // namespace audioeditor::pages
