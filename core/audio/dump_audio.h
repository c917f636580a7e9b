#pragma once
// The capture graph's sound sink: hands captured PCM to the audio callback.
// When the device's blocks are not 64 ms each it keeps time by the tick
// clock instead, lengthening or shortening blocks by 256 bytes until the
// sound matches the clock.
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/audio/capture_media.h"
#include "core/audio/polyphase_resample.h"

class CDumpAudio {
 public:
  // clock null: plat::GetTickCount.
  CDumpAudio(PcmCallback callback, void* user, uint16_t channels, uint16_t bits, uint32_t rate,
             TickClock clock = nullptr);

  // Fixes the expected format once the pin is connected; leaves tick-timed
  // mode and enables the recording's drift correction again.  Control thread.
  int SetFormat(uint16_t channels, uint16_t bits, uint32_t rate);
  // The input pin's media-type check.
  CaptureResult CheckMediaType(const MediaType* type) const;
  // One captured sample; streaming thread.
  CaptureResult Receive(const MediaSample& sample);
  void Render(const uint8_t* pcm, int32_t length);

  int32_t drift() const { return drift_; }
  bool stretching() const { return stretching_ != 0; }

 private:
  void RingWrite(const uint8_t* data, int32_t n);
  int32_t RingAvailable() const;

  PcmCallback callback_;
  uint16_t channels_;
  uint16_t bits_;
  uint32_t rate_;
  void* user_;
  uint32_t lastTick_ = 0;
  int32_t lastLength_ = 0;
  int32_t drift_ = 0;
  int32_t stretching_ = 0;
  std::vector<uint8_t> ring_;
  int32_t readPos_ = 0, writePos_ = 0;
  std::vector<uint8_t> scratch_;
  std::vector<int16_t> stretched_;
  PolyphaseResampler resampler_;
  TickClock clock_;
  std::mutex receiveLock_;
};
