#pragma once
// The chapters of a media: which chapter file belongs to it, reading it
// (a local file or a URL) and turning its items into menu texts and times.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zqplayer {

struct ChapterItem {
  std::string text;  // menu text, UTF-8 ("1. Intro", "    1.1 Part A")
  int32_t pos = 0;   // ms
};

// The chapter file for a media path or URL: the control's own path when it
// names an existing file, else "project.zqp" (byteRange) or "project.xml"
// in the media's folder.
std::string ChapterFileFor(const std::string& media, bool byteRange, const std::string& ownPath);

// Reads a local file or an http(s) URL whole (up to a sane limit, a URL
// within a deadline, stop polled while it runs); nullopt when nothing could
// be read.  A URL is read on a worker, never on the UI thread.
std::optional<std::string> ReadChapterFile(const std::string& name, const std::function<bool()>& stop = {});

// The items of a chapter file's text in order; items without a title or a
// position, or with a negative position, are skipped.
std::vector<ChapterItem> ParseChapters(std::string_view xml);

// Index of the last chapter at or before t, or -1.
int32_t ChapterAt(const std::vector<ChapterItem>& items, int32_t t);

}  // namespace zqplayer
