#pragma once
// Plays a raw test recording (32000 Hz mono 16-bit) to the default sink on
// a thread of its own, to its end.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "plat/audio/audio.h"
#include "plat/base/job_thread.h"

class TestPlayback {
 public:
  static constexpr uint32_t kBufferBytes = 4096;
  ~TestPlayback() { Stop(); }

  // 0 playing, -1 the file cannot be opened, 1 no output device.
  int Play(const char* path);
  // Ends playback at once (the rest of the file is not played).
  void Stop();
  // Milliseconds played, -1 when nothing plays.  Any thread.
  int32_t PlayedMs();

 private:
  void Run();

  std::FILE* file_ = nullptr;
  std::mutex deviceLock_;  // the stream between the play thread's close and PlayedMs
  std::unique_ptr<plat::audio::PlaybackStream> stream_;
  std::atomic<bool> playing_{false};
  plat::JobThread thread_;
};
