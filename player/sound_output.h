#pragma once
// The player's sound output: the PCM ring the record decoder fills (its one
// queue in) and the output device it plays into (its one out), joined by the
// audio thread (zqp-audio).  The clock of the playback is what the device
// has played.
//
// Threads: the ring is written by the decoding thread and read by zqp-audio
// (one writer, one reader, no lock).  The device, the mirror of what went to
// it and the bytes not yet written are under the output's own lock; Open,
// Fill, Start, Stop and Pause are for the UI thread, PlayedMs and the
// clock's adjustment for any thread.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/audio/audio.h"
#include "plat/base/job_thread.h"
#include "player/player_types.h"
#include "player/vring_buffer.h"

namespace zqplayer {

class SoundOutput {
 public:
  // bvGain: the second build's output gain (its first buffers louder).
  SoundOutput(std::string sinkName, bool bvGain) : sinkName_(std::move(sinkName)), bvGain_(bvGain) {}
  ~SoundOutput() { Stop(); }
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // The queue in: decoded PCM at the file's format.
  VRingBuffe& pcm() { return pcmRing_; }

  // Opens the device at the format's rate times speed / 10 (the clock
  // follows the bytes played); false when there is none.
  bool Open(const plat::audio::Format& format, int32_t speed);
  bool IsOpen();
  // Hands the device its first buffers from the ring; fromMirror first
  // replays what the previous device had been given but not played.
  void Fill(bool fromMirror);
  // Starts a run (the first buffers at the start gain for the second build).
  void BeginRun();
  // The audio thread; `playing` only sets how often it looks for more.
  void Start(const std::atomic<bool>& playing);
  // Stops the thread and closes the device.
  void Stop();
  bool ThreadStarted() const { return thread_.Joinable(); }
  void Pause(bool on);

  // Milliseconds the device has played, -1 while it has none (any thread).
  int32_t PlayedMs();
  // Added to the played time by the clock (a reopened device starts at 0).
  int32_t timeAdjust() const { return timeAdjust_.load(); }
  void SetTimeAdjust(int32_t ms) { timeAdjust_ = ms; }
  // True once, when the ring's end has gone to the device.
  bool TakeEnded() {
    int32_t one = 1;
    return ended_.compare_exchange_strong(one, 2);
  }

  // The control's own volume (0 .. 65535) and mute; any thread.
  void SetVolume(uint32_t v) { volume_ = std::min<uint32_t>(v, 65535); }
  uint32_t volume() const { return volume_.load(); }
  void SetMuted(bool on) { muted_ = on; }
  bool muted() const { return muted_.load(); }

 private:
  void Run(const std::atomic<bool>& playing);
  // The output's bytes at the control's volume (16-bit little-endian).
  const uint8_t* Scaled(const uint8_t* pcm, size_t n);

  const std::string sinkName_;
  const bool bvGain_;
  VRingBuffe pcmRing_{kPcmRingBytes};
  // What went to the device and it has not played yet.
  VRingBuffe mirror_{kPcmRingBytes};
  std::mutex lock_;
  std::unique_ptr<plat::audio::PlaybackStream> wave_;
  int64_t mirrorTaken_ = 0;
  // Handed to the output and not yet written to it (the first buffers, a
  // buffer the output could not take whole).
  std::vector<uint8_t> unwritten_;
  int32_t bytesPerSecond_ = 64000;
  plat::JobThread thread_;
  std::atomic<bool> close_{false};
  std::atomic<uint32_t> volume_{65535};
  std::atomic<bool> muted_{false};
  std::vector<uint8_t> scaled_;  // zqp-audio's
  std::atomic<int32_t> timeAdjust_{0};
  std::atomic<int32_t> ended_{0};
  // Output bytes still to be played at the start gain.
  std::atomic<int64_t> startGainBytes_{0};
};

}  // namespace zqplayer
