#pragma once
// Records the editors hand to the library's jobs, and its one setting.
#include <cstddef>
#include <cstdint>

extern "C" {

// A piece of the new sound track: new-timeline ms, the source it comes from
// (-1 silence), its range there and its volume (100 unchanged, 0 silence).
struct AudioSegRecord {
  int32_t pos;
  int32_t posEnd;
  int32_t fileIndex;
  int32_t srcPos;
  int32_t srcPosEnd;
  int32_t volPercent;
};

// A piece of the new picture track.
struct FrameSegRecord {
  int32_t pos;
  int32_t posEnd;
  int32_t srcPos;
  int32_t srcPosEnd;
  int32_t slideStart;
};

}

static_assert(sizeof(AudioSegRecord) == 24);
static_assert(sizeof(FrameSegRecord) == 20);

namespace advedit {

// The library-wide audio bit rate in kbit/s (0 until set).
int16_t AudioBitrate();
void SetAudioBitrateSetting(int16_t kbps);

// Paths are at most this long; "?"-joined lists hold that many bytes per
// entry (with its separator) and each entry at most kMaxListEntry.
inline constexpr size_t kMaxPath = 259;
inline constexpr size_t kMaxListEntry = 255;
inline constexpr size_t kListBytesPerEntry = 260;

}  // namespace advedit
