#pragma once
// The key-frame list of a movie: ffprobe's packet list of the first video
// stream, the times of the key packets, ascending, as the export's
// "keyframe.txt" holds them (seconds with a decimal point, one a line).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyrell {

// Times in seconds of the packets flagged as key in ffprobe's
// "pts_time,flags" csv lines; lines without a number are skipped.  Sorted,
// duplicates removed (presentation order differs from decoding order).
std::vector<double> KeyTimesFromPackets(std::string_view csv);

// The file's text: each time with three decimals, a line break after each.
std::string KeyframeText(const std::vector<double>& times);

// The key-frame times of movie through the ffprobe program (a path, or a
// name looked up in PATH); nullopt when ffprobe fails or finds no video
// stream with a key frame.
std::optional<std::vector<double>> ListKeyFrames(const std::string& movie, const std::string& ffprobe = "ffprobe");

// Trailing blanks are not part of a path: the export's caller quotes the
// movie's path with one before its closing quote.
std::string TrimPathArgument(std::string_view arg);

}  // namespace keyrell
