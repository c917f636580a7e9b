#pragma once
// The Windows Media writer: one video stream (wmv2) and one sound stream
// (wmav2, 16-bit mono PCM in at 32000 Hz, at least 24000 bit/s) into an ASF file, written by the
// ffmpeg program.  Pictures arrive at any times and are laid on a 20 per
// second time line (each holds until the next); sound arrives as PCM at its
// record time and gaps are filled with silence.  Every call reports
// failure; Close either leaves a complete file at the target or none.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat::wmedia {

inline constexpr int kFramesPerSecond = 20;
inline constexpr int kSoundRate = 32000;
inline constexpr int kVideoBitRate = 10000000;

struct WriterProfile {
  int width = 0, height = 0;
  int audioBitRate = 0;  // bit/s
};

// The sound stream's bit rate for a recording's Opus rate in kbit/s.
int ScreenAudioBitRate(int opusKbps);

class AsfWriter {
 public:
  AsfWriter() = default;
  ~AsfWriter();  // an unfinished file is removed
  AsfWriter(const AsfWriter&) = delete;
  AsfWriter& operator=(const AsfWriter&) = delete;

  // ffmpeg: the program to run (a path or a name looked up in PATH).
  bool Open(const std::string& target, const WriterProfile& profile, const std::string& ffmpeg = "ffmpeg");
  // width x height x 3 bytes, B, G, R, bottom row first, no padding.
  bool WritePicture(int64_t timeMs, const uint8_t* pixels);
  bool WriteSound(int64_t timeMs, const int16_t* pcm, size_t samples);
  bool WriteSilence(int64_t timeMs, size_t samples);
  // Lays the last picture up to endMs and muxes the file.
  bool Close(int64_t endMs);
  // Ends without a file.
  void Abort();
  const std::string& Error() const { return error_; }
  int64_t PicturesWritten() const { return frames_; }

 private:
  bool Fail(const std::string& why);
  bool EmitUpTo(int64_t timeMs);
  bool WriteAll(const uint8_t* data, size_t n);
  bool Pad(int64_t timeMs);
  void Cleanup();

  WriterProfile profile_;
  std::string target_, ffmpeg_, videoPath_, soundPath_, soundAsfPath_, partPath_;
  pid_t encoder_ = -1;
  int pipe_ = -1;
  FILE* sound_ = nullptr;
  uint64_t samples_ = 0;
  std::vector<uint8_t> last_;
  bool havePicture_ = false;
  int64_t frames_ = 0;
  bool open_ = false;
  std::string error_;
};

}  // namespace plat::wmedia
