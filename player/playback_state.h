#pragma once
// What the stages of one playback share: the run flag that stops them all,
// the seek's target and the times each stage publishes for the others and
// the host.  The engine owns it and hands each stage a reference.
//
// Threads: `running`, `seek` and `baseTime` are set by the UI thread while
// no stage runs (the record decoder ends the seek; OnErrorMessage clears
// `running` from the host's handler); the live download sets `baseTime`
// and `liveHeader` once its header is in.  Every other member names the
// thread that writes it.
#include <atomic>
#include <cstdint>

#include "plat/base/sync.h"

namespace zqplayer {

struct PlaybackState {
  std::atomic<bool> running{false};
  std::atomic<int32_t> seek{-1};          // the pending seek's target, -1 none
  std::atomic<int32_t> baseTime{0};       // the run's start on the timeline
  std::atomic<int32_t> currentTime{0};    // the clock (zqp-present; the decoder at a seek's end)
  std::atomic<int32_t> decodedTime{-1};   // sound decoded up to (zqp-decode)
  std::atomic<int32_t> lastFrameTime{0};  // picture shown (zqp-present; the decoder at a seek's end)
  std::atomic<bool> cameraRun{false};     // this run decodes the camera track (zqp-decode)
  std::atomic<bool> presenting{false};    // the clock runs (zqp-present)
  plat::Event ready{true, false};         // the seek's picture is shown, or the run ended

  // A live stream's.
  std::atomic<bool> live{false};
  plat::Event liveHeader{true, false};
  std::atomic<bool> dataEnded{false};    // its download ended (zqp-live)
  std::atomic<bool> streamEnded{false};  // the decoder has played all it brought (zqp-decode)
};

}  // namespace zqplayer
