// The presentation clock's thread: the time from the sound output's played
// bytes, the presenter's due entries, the camera window and the stream's end.
#include "player/presentation_clock.h"

#include <algorithm>

#include "plat/base/ticks.h"
#include "player/player_trace.h"

namespace zqplayer {

PresentationClock::PresentationClock(Wiring w)
    : presenter_(w.presenter),
      sound_(w.sound),
      camera_(w.camera),
      state_(w.state),
      host_(w.host),
      playState_(w.playState),
      speed_(w.speed),
      showCamera_(std::move(w.showCamera)),
      setPlayState_(std::move(w.setPlayState)) {}

void PresentationClock::Start(ClockRun run) {
  thread_.Join();
  run_ = std::move(run);
  camStarted_ = false;
  camAt_ = 0;
  state_.presenting = true;
  thread_.Start("zqp-present", [this] { Run(); });
}

size_t PresentationClock::FirstStretch(int32_t now) const {
  if (run_.bySegment) {
    for (size_t k = 0; k < run_.stretches.size(); ++k)
      if (run_.stretches[k].start <= now && int64_t{now} < run_.stretches[k].end) return k;
    return 0;
  }
  size_t k = 0;
  while (k + 1 < run_.stretches.size() && int64_t{run_.stretches[k + 1].start} <= now) ++k;
  return k;
}

int32_t PresentationClock::StepCamera(int32_t now, int32_t next) {
  if (run_.track && !camStarted_) {
    camStarted_ = true;
    camAt_ = FirstStretch(now);
    if (!StretchAt(camAt_).camera) {
      PlayerTrace("[CocxPlayer::ShowFrameFunc] hide video on ts=%d pIndex->timestamp=%d\n", now,
                  StretchAt(camAt_).start);
      showCamera_(false);
    }
  }
  while (run_.track && now >= StretchAt(camAt_).end) {
    ++camAt_;
    if (!StretchAt(camAt_).camera) {
      PlayerTrace("[CocxPlayer::ShowFrameFunc] HIDE video on ts=%d pIndex->timestamp=%d\n", now,
                  StretchAt(camAt_).start);
      showCamera_(false);
    }
  }
  bool moved = false;
  next = std::min(next, camera_.Step(now + 8, moved));
  if (moved) {
    showCamera_(true);
    if (host_.invalidate) host_.invalidate(0, 0, 0, 0);
  }
  return next;
}

void PresentationClock::Run() {
  PlayerTrace("[CocxPlayer::ShowFrameFunc] begin on %d, bShowVideo=%d m_lDecodedFrameTime=%d\n",
              state_.currentTime.load(), 0, state_.decodedTime.load());
  try {
    while (state_.running) {
      if (playState_ == PS_PAUSE) {
        plat::Sleep(128);
        continue;
      }
      const int32_t t0 = sound_.PlayedMs();
      if (t0 < 0) {
        PlayerTrace("[CocxPlayer::ShowFrameFunc] waverTime neg\n");
        plat::Sleep(run_.live ? 1 : 20);
        continue;
      }
      const int32_t t = static_cast<int32_t>(int64_t{t0} * speed_ / 10) + sound_.timeAdjust();
      int32_t now = state_.baseTime + 64 + t;
      // The clock stands at the end once the sound has played out.
      if (!run_.live) now = std::min(now, run_.end);
      state_.currentTime = now;
      int32_t next = presenter_.DrawDue(now + 8, state_.running, state_.lastFrameTime);
      if (run_.camera) next = StepCamera(now, next);
      if (sound_.TakeEnded()) setPlayState_(state_.streamEnded ? PS_LIVE_ENDED : PS_END_OF_STREAM);
      const int64_t wait = std::clamp<int64_t>(int64_t{next} - now, 1, 128);
      plat::Sleep(static_cast<uint32_t>(wait));
    }
  } catch (...) {
  }
  state_.presenting = false;
  PlayerTrace("[CocxPlayer::ShowFrameFunc] ~ShowFrameFunc\n");
}

}  // namespace zqplayer
