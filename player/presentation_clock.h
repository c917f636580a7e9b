#pragma once
// The presentation clock (zqp-present): the playback's time from the bytes
// the sound output has played, the presenter's due entries drawn at it, the
// camera track's pictures and window at it, and the end of the stream.
//
// Threads: Start and Join are for the UI thread; the run's settings are the
// clock thread's while it goes.  It publishes the current time and the
// shown picture's time in the PlaybackState and sets `presenting` while it
// runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "plat/base/job_thread.h"
#include "player/camera_track.h"
#include "player/playback_state.h"
#include "player/player_host.h"
#include "player/presenter.h"
#include "player/sound_output.h"

namespace zqplayer {

// A stretch of the timeline and whether it has camera pictures: a
// key-frame interval of the file, or a segment of the second build's list.
struct CameraStretch {
  int32_t start = -1;
  int64_t end = INT64_MAX;
  bool camera = false;
};

struct ClockRun {
  bool live = false;
  int32_t end = 0;      // the clock stands here once the sound has played out
  bool camera = false;  // the run decodes the camera track
  // The stretches are followed to hide the camera window where they have
  // none; bySegment: the first is the one holding the clock, else the last
  // one starting by it.
  bool track = false;
  bool bySegment = false;
  std::vector<CameraStretch> stretches;
};

class PresentationClock {
 public:
  struct Wiring {
    Presenter& presenter;
    SoundOutput& sound;
    CameraTrack& camera;
    PlaybackState& state;
    const PlayerHost& host;
    const std::atomic<int32_t>& playState;
    const std::atomic<int32_t>& speed;  // tenths of the normal rate
    std::function<void(bool)> showCamera;
    std::function<void(int32_t)> setPlayState;
  };
  explicit PresentationClock(Wiring w);
  ~PresentationClock() { Join(); }
  PresentationClock(const PresentationClock&) = delete;
  PresentationClock& operator=(const PresentationClock&) = delete;

  void Start(ClockRun run);
  void Join() { thread_.Join(); }
  // It runs, or has run and is not yet joined.
  bool Busy() const { return state_.presenting || thread_.Joinable(); }

 private:
  void Run();
  CameraStretch StretchAt(size_t k) const { return k < run_.stretches.size() ? run_.stretches[k] : CameraStretch{}; }
  size_t FirstStretch(int32_t now) const;
  // Follows the camera track to `now`; the time of its next picture.
  int32_t StepCamera(int32_t now, int32_t next);

  Presenter& presenter_;
  SoundOutput& sound_;
  CameraTrack& camera_;
  PlaybackState& state_;
  const PlayerHost& host_;
  const std::atomic<int32_t>& playState_;
  const std::atomic<int32_t>& speed_;
  const std::function<void(bool)> showCamera_;
  const std::function<void(int32_t)> setPlayState_;

  ClockRun run_;
  bool camStarted_ = false;
  size_t camAt_ = 0;
  plat::JobThread thread_;
};

}  // namespace zqplayer
