#pragma once
// The capture graph's picture sink: hands pictures to the video callback at
// no more than the requested frame rate.
#include <cstdint>
#include <mutex>

#include "core/audio/capture_media.h"

class CDumpVideo {
 public:
  // colourSpaceOf: the colour-space code of a video subtype (positive when
  // the library can take it).  clock null: plat::GetTickCount.
  using ColourSpaceFn = int (*)(uint32_t subtype);
  CDumpVideo(void* user, FrameCallback callback, ColourSpaceFn colourSpaceOf, TickClock clock = nullptr);

  int SetFormat(int32_t width, int32_t height, double frameRate);
  // The graph starts running: pacing starts again.  Control thread.
  void Run();
  CaptureResult CheckMediaType(const MediaType* type) const;
  // Streaming thread.
  CaptureResult Receive(const MediaSample& sample);
  void Render(const uint8_t* frame, int32_t length);

  int32_t delivered() const { return delivered_; }

 private:
  FrameCallback callback_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double frameRate_ = 0;
  uint32_t startClock_ = 0;
  int32_t delivered_ = 0;
  void* user_;
  ColourSpaceFn colourSpaceOf_;
  TickClock clock_;
  std::mutex filterLock_;
  std::mutex receiveLock_;
};
