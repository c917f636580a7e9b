#pragma once
// The play list as the audio editor hands it over: the "?"-joined sources,
// frame records and audio records packed little-endian, the kinds of frame
// records, and the check of the readers' rules that guards every hand-over
// to the player and to the save.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/play_list.h"

namespace audioeditor {

using zqplayer::AudioSegRecord;
using zqplayer::FrameSegRecord;

inline constexpr size_t kFrameRecordBytes = 20;
inline constexpr size_t kAudioRecordBytes = 24;
// The readers keep every source path in a slot of 256 (with its end).
inline constexpr size_t kMaxSourcePath = 255;

// Tested in this order: equal source ends make a hold even when 1 ms long.
enum class FrameKind { Hold, Bridge, Normal };
FrameKind FrameKindOf(const FrameSegRecord& f);

std::vector<uint8_t> PackFrameRecords(const std::vector<FrameSegRecord>& frames);
std::vector<uint8_t> PackAudioRecords(const std::vector<AudioSegRecord>& audio);
// Whole records only; trailing bytes of a part record are ignored.
std::vector<FrameSegRecord> UnpackFrameRecords(const std::vector<uint8_t>& bytes);
std::vector<AudioSegRecord> UnpackAudioRecords(const std::vector<uint8_t>& bytes);

std::string JoinSources(const std::vector<std::string>& sources);

// "" when the list keeps every rule the readers rely on, else what breaks
// first (for the failure message).
std::string CheckPlayList(const std::vector<std::string>& sources, const std::vector<FrameSegRecord>& frames,
                          const std::vector<AudioSegRecord>& audio);

}  // namespace audioeditor
