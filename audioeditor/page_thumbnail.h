#pragma once
// Where a page row's thumbnail comes from and goes: the picture's name in
// the project's "thumbnails" folder, an inserted video page's own size from
// its "video.xml", and the part of the page area to capture.
#include <cstdint>
#include <optional>
#include <string>

namespace audioeditor::pages {

inline constexpr int kThumbWidth = 120;
inline constexpr int kThumbHeight = 90;

// "html3/index.html" -> "html3"; empty for an address without a folder or
// with a folder name that would leave the thumbnails folder.
std::string ThumbnailName(const std::string& rowUrl);

struct VideoSize {
  int32_t width = 0;
  int32_t height = 0;
};
// The first <width> and <height> of a "video.xml"; empty when either is
// missing or no number.
std::optional<VideoSize> ReadVideoSize(const std::string& xml);

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// The capture rectangle inside the page area: the whole area, or for a
// video page one of the video's size, centred across and 30 pixels above
// the middle; 2 pixels taken off every side.
Rect CaptureRect(const Rect& area, const std::optional<VideoSize>& video);

}  // namespace audioeditor::pages
