#pragma once
// A deterministic recording without devices: audio records every 64 ms,
// screen items with key frames, cursor nodes with a few cursor shapes,
// camera records and window titles, queued into a context's rings the way
// the recording threads queue them, and taken through the multiplexer the
// way the recording loop does.
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "core/engine/recorder_context.h"
#include "core/writer/record_multiplexer.h"
#include "core/writer/stream_buffer.h"

namespace synth {

struct FeedConfig {
  int32_t durationMs = 10000;    // sound after the start time
  int32_t keyEveryMs = 2048;     // a multiple of 64
  int32_t frameEveryMs = 100;
  int32_t cursorEveryMs = 30;
  int32_t cameraEveryMs = 67;    // 0: no camera
  int32_t titleEveryKeys = 3;    // 0: no titles
  uint16_t width = 320;
  uint16_t height = 240;
  uint16_t bitsPerPixel = 32;
  uint32_t keyBytes = 6000;      // coded bytes of a key block
  uint32_t blockBytes = 600;     // coded bytes of a difference block
  uint32_t audioBytes = 120;     // packet bytes of an AUDIO record
  uint32_t seed = 1;
  size_t screenRing = 8u << 20;
};

class SyntheticRecording {
 public:
  // Sets the picture format, camera code and rings of `ctx`; the start time
  // is ctx.writer.startTimeMs.
  SyntheticRecording(RecorderContext& ctx, FeedConfig config);

  MuxQueues Queues();
  // Queues every item with a time up to t; false when a ring was full.
  bool FeedUntil(int32_t t);
  // Runs the whole recording as the recording loop does: per 64 ms pass it
  // queues what was captured and writes up to 1200 ms behind the sound;
  // then the final run with the stop trim.  Sets header.durationMs.
  bool Run(RecordMultiplexer& mux, int32_t stopTrimMs = 0);

  int32_t endTimeMs() const { return start_ + config_.durationMs; }
  int keyFramesQueued() const { return keys_; }

 private:
  bool QueueScreen(int32_t t, bool key);
  bool QueueCursor(int32_t t);
  bool QueueCamera(int32_t t);
  bool QueueAudio(int32_t t);
  void Fill(uint8_t* p, size_t n);

  RecorderContext& ctx_;
  const FeedConfig config_;
  const int32_t start_;
  std::unique_ptr<CStreamBuffer> audio_;
  std::mt19937 rng_;
  int32_t nextScreen_, nextKey_, nextCursor_, nextCamera_, nextAudio_;
  int32_t pendingCameraKey_ = -1;
  int keys_ = 0;
  int cursorNodes_ = 0;
};

}  // namespace synth
