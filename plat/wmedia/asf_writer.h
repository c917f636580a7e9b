#pragma once
// The Windows Media writer: the video stream and the sound stream of a
// profile (pictures in as B, G, R; sound in as 16-bit mono PCM at 32000 Hz)
// into an ASF file, written by the ffmpeg program with the codecs the
// profile chose.  Pictures arrive at any times and are laid on the
// profile's time line (each holds until the next); sound arrives as PCM at
// its record time and gaps are filled with silence.  Every call reports
// failure; Close either leaves a complete file at the target or none.
//
// One ffmpeg encodes both, and it takes each input only in step with the
// other: sound is made to follow the pictures (silence is laid when the
// pictures run further ahead than the pipes can hold), and the last picture
// is held on when the sound runs far ahead of it.  Callers that write both
// in time order, as the exports do, see no difference from laying them
// apart.
#include <sys/types.h>
#include "plat/base/export.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "plat/base/buffer_pool.h"
#include "plat/base/handoff_queue.h"
#include "plat/base/job_thread.h"
#include "plat/wmedia/profile.h"

namespace plat::wmedia {

inline constexpr int kFramesPerSecond = 20;
inline constexpr int kSoundRate = 32000;
inline constexpr int kVideoBitRate = 10000000;

// The sound stream's bit rate for a recording's Opus rate in kbit/s.
BRV_EXPORT int ScreenAudioBitRate(int opusKbps);

class BRV_EXPORT AsfWriter {
 public:
  AsfWriter() = default;
  ~AsfWriter();  // an unfinished file is removed
  AsfWriter(const AsfWriter&) = delete;
  AsfWriter& operator=(const AsfWriter&) = delete;

  // The profile needs one video and one audio stream with their codecs;
  // the picture time line is its frame time in whole milliseconds.
  // ffmpeg: the program to run (a path or a name looked up in PATH).
  bool Open(const std::string& target, const Profile& profile, const std::string& ffmpeg = "ffmpeg");
  // width x height x 3 bytes, B, G, R, bottom row first, no padding.
  bool WritePicture(int64_t timeMs, const uint8_t* pixels);
  bool WriteSound(int64_t timeMs, const int16_t* pcm, size_t samples);
  bool WriteSilence(int64_t timeMs, size_t samples);
  // The last picture still shows at timeMs (it holds on the time line up
  // to there), for a caller that writes no unchanged picture.
  bool HoldPicture(int64_t timeMs);
  // Lays the last picture up to endMs and finishes the file.
  bool Close(int64_t endMs);
  // Ends without a file.
  void Abort();
  const std::string& Error() const { return error_; }
  int64_t PicturesWritten() const { return frames_; }

 private:
  using Picture = std::shared_ptr<const std::vector<uint8_t>>;
  bool Fail(const std::string& why);
  bool EmitUpTo(int64_t timeMs);
  // Silence up to timeMs of sound.
  bool Pad(int64_t timeMs);
  // n samples after those sent, the pictures kept within reach of them.
  bool SendSound(const int16_t* pcm, size_t n);
  // The encoder's lead of silence, sent before the first sound.
  bool SendLead();
  // Ends the sound's input; the pictures go on alone.
  bool EndSound();
  // Ends the pictures' input; true when the writer thread delivered them all.
  bool EndPictures();
  void Cleanup();

  StreamConfig video_, audio_;
  int64_t frameMs_ = 50;
  std::string target_, ffmpeg_, partPath_;
  pid_t encoder_ = -1;
  int pipe_ = -1, soundPipe_ = -1;
  uint64_t samples_ = 0;
  bool leadSent_ = false;
  // How far either input may run ahead of the other before the encoder,
  // waiting for the one behind, stops taking it: pictures ahead of the
  // sound, sound (ms) ahead of the pictures.
  int64_t picturesAhead_ = 0, soundAheadMs_ = 0;
  bool holding_ = false;  // the last picture is being held on for the sound
  // Pictures (I420, as the encoder takes them) go to the encoder from a
  // thread of their own, so that the next one is composed while the pipe
  // waits for the encoder; a repeated picture is the same buffer again.
  std::unique_ptr<plat::HandoffQueue<Picture>> queue_;
  plat::JobThread writer_;
  std::atomic<bool> writeFailed_{false};
  plat::BufferPool pool_;
  Picture last_;
  bool havePicture_ = false;
  int64_t frames_ = 0;
  bool open_ = false;
  std::string error_;
};

}  // namespace plat::wmedia
