#pragma once
// Real recordings for the export tests: zlib screen blocks of a known
// picture, Opus sound of a known signal, cursor pictures and moves, and an
// Xvid camera track; plus what each export should show at a given time.
#include <cstdint>
#include <string>
#include <vector>

namespace convtest {

struct RecordingShape {
  int width = 320, height = 240;
  uint32_t durationMs = 4000;
  bool camera = true;
  // Screen updates every 500 ms at 75 ms past, cursor moves every 100 ms at
  // 75 ms past, key pictures at 0 and every keyEveryMs.
  uint32_t keyEveryMs = 2000;
  bool jpeg = false;  // screen blocks JPEG coded instead of zlib
};

// The screen picture shown from updateMs on: 24-bit B, G, R, bottom row
// first.
std::vector<uint8_t> ScreenAt(int width, int height, uint32_t updateMs);
// The cursor's hot spot position from moveMs on, top-left based.
void CursorAt(uint32_t moveMs, int& x, int& y);
// The sound: PCM sample n of the recording's signal.
int16_t SignalSample(size_t n);
// How well 32 kHz PCM decoded from an export matches the signal between its
// first and third second: the best correlation over shifts of up to 5 ms,
// and that shift in samples.
struct SignalMatch {
  double correlation = 0;
  int lag = 0;
};
SignalMatch MatchWithSignal(const std::vector<int16_t>& pcm);

inline constexpr int kCursorSide = 12;
inline constexpr int kCursorHot = 2;
// Camera picture colour (B, G, R).
inline constexpr uint8_t kCameraColour[3] = {40, 200, 60};

// Writes the recording; false when a component cannot encode.
bool WriteRecording(const std::string& path, const RecordingShape& shape);

// ffmpeg's decoding of a file as raw B, G, R pictures (top row first) or
// as 16-bit mono PCM at the given rate.
std::vector<uint8_t> DecodeVideo(const std::string& path, int width, int height);
std::vector<int16_t> DecodeSound(const std::string& path, int rate);
// ffprobe's answer for one entry ("stream=codec_name" ...), per line.
std::string Probe(const std::string& path, const std::string& entries, const std::string& select = "");

double Psnr(const uint8_t* a, const uint8_t* b, size_t n);

}  // namespace convtest
