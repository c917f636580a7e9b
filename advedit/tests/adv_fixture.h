#pragma once
// Media files with real audio for the advanced-edit tests: AUDIO records
// coded by the audio component, screen blocks of zlib-coded solid pictures,
// cursor and camera records, and the index that points at the key frames.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/format/media_format.h"
#include "ext/zqAudio/zqaudio_binding.h"
#include "media_builder.h"

namespace advtest {

// The component loaded once per test program.
zqaudio::ZqAudioBinding& Codec();

// 2048 samples of a triangle wave continuing at the block of time t.
std::vector<int16_t> RampBlock(uint32_t timeMs);
int16_t RampSample(int64_t sampleIndex);
// One AUDIO record coding pcm (inside RealRecording and AudioTrack, which
// set the component's encoder up at their bit rate).
std::string AudioRecord(uint32_t timeMs, const std::vector<int16_t>& pcm, int kbps = 48);

struct Shape {
  int keyFrames = 4;
  uint32_t msPerKeyFrame = 256;
  uint16_t width = 64;
  uint16_t height = 48;
  bool camera = true;
  bool withCmd = true;
  int kbps = 48;
};
// Per key frame: key FRAME (solid colour of its number), full cursor
// picture, then per 64 ms a partial frame, a cursor move, a camera picture
// and an AUDIO record of the ramp.
zqtest::MediaBuilder RealRecording(const Shape& s);

// An audio-track file of the ramp from 0 to durationMs.
std::string AudioTrack(uint32_t durationMs, int kbps = 48);

struct Rec {
  uint8_t tag;
  uint32_t length;
  uint32_t time;
  uint64_t offset;
  std::string payload;  // after the time word
};
// Records from 4096 (media file) or 18 (track) up to the delimiter.
std::vector<Rec> Records(const std::string& file, size_t start = zq::kHeaderSize);
ZQ_Header HeaderOf(const std::string& file);
// Every index entry, overflow included.
std::vector<zqIndex> IndexOf(const std::string& file);

// Decodes AUDIO payloads in order on one fresh decoder.
std::vector<int16_t> DecodeAll(const std::vector<std::string>& packets, int kbps = 48);

// Polls until pred is true (at most 60 s).
bool WaitUntil(const std::function<bool()>& pred);

}  // namespace advtest

namespace advtest {
// The codec delays its output by a few ms: the RMS difference of got
// against want at the best lag of got in 0..maxLag samples, relative to
// want's own RMS.
double RelativeErrorAtBestLag(const std::vector<int16_t>& got, const std::vector<int16_t>& want,
                              size_t maxLag = 640);
}  // namespace advtest
