#pragma once
// Recordings with real content for the player's tests and benchmarks: zlib
// screen blocks whose pictures are known, Opus sound through libzqAudio.so
// (silence, or a loud tone where asked), cursor pictures and moves, the
// index and the delimiter; and the picture expected at every frame time.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/format/media_format.h"

namespace playertest {

struct RecordingShape {
  uint16_t width = 64;
  uint16_t height = 48;
  int32_t durationMs = 2048;  // a multiple of 64: AUDIO records 0 .. duration - 64
  int32_t keyEveryMs = 512;   // a multiple of 64
  int32_t frameEveryMs = 128; // partial frames between key frames
  bool cursor = true;
  // Loud tone (1 kHz) for AUDIO records whose time lies in [toneFrom, toneTo).
  int32_t toneFrom = -1, toneTo = -1;
  int16_t toneAmplitude = 12000;
  // A constant level for every other record (0 = silence).
  int16_t level = 0;
  uint32_t seed = 1;
  std::string password;  // locks the file when set
  bool xvidKeys = false;  // key frames coded with MPEG-4 (lossy) instead of zlib
  bool keepPictures = true;  // false: only frameTimes (long recordings)
  // Partial frames move about the picture, so that what a seek shows is
  // made of many of them and of the key frame.
  bool wander = false;
  // Partial frames are W / blockDivisor x H / blockDivisor; at 2 wandering
  // ones cover earlier ones wholly or in part.
  int blockDivisor = 4;
  // A camera track (MPEG-4, a picture every 128 ms) of the size of this code
  // (zq::kCamera160, ...; 0 none), from the key-frame interval at cameraFrom
  // on.  Its pictures are two flat halves, upper and lower (B, G, R).
  uint8_t cameraCode = 0;
  int32_t cameraFrom = 0;
  uint8_t cameraUpper[3] = {40, 200, 60};
  uint8_t cameraLower[3] = {220, 40, 180};
};

struct Recording {
  std::string bytes;
  // Picture (24-bit B, G, R, bottom-up) after the last FRAME at or before a
  // time, keyed by that FRAME's time.
  std::map<int32_t, std::vector<uint8_t>> pictures;
  std::vector<int32_t> frameTimes;
  // The picture showing at time t.
  const std::vector<uint8_t>& PictureAt(int32_t t) const;
};

// False when libzqAudio.so cannot be loaded.
bool BuildRecording(const RecordingShape& shape, Recording& out);

// The recording as a live server sends it: the header with the duration 0
// (a live header carries the start time there), then the records without
// the end delimiter.
struct LiveStream {
  std::string header, records;
};
LiveStream AsLiveStream(const Recording& rec);
// One 64 ms block of samples as an AUDIO packet.
bool EncodeBlock(const int16_t* pcm, std::string& packet);

}  // namespace playertest
