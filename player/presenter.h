#pragma once
// The presenter: the drawing surface the host paints from, the cursor
// pictures of the recording and the back buffer under the drawn cursor.
// Its one queue in is the presentation queue the record decoder fills
// (pictures and cursor moves, each with its time); its one out is the host's
// invalidate with the rectangle that changed.
//
// Threads: the queue has one writer (the decoding thread) and one reader
// (the presentation thread, zqp-present, which draws what is due).  The
// surface, the cursor cache and the back buffer are under lock(); the
// members named ...Locked expect it held.  The record decoder's picture and
// placement change under the same lock, so that a surface of a new size
// never meets a patch of the old placement.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "plat/base/sync.h"
#include "player/player_types.h"
#include "player/screen_decoder.h"

namespace zqplayer {

struct PresentEntry {
  int32_t time = kEndOfTime;
  int16_t cx = -1, cy = -1, cx2 = -1, cy2 = -1;  // cursor point, and without hot spot
  Patch patch;
  bool full = false;
  bool cursorOnly = false;
  int32_t cursorPic = -1;  // cache slot of a new cursor picture, -1 none
};

struct CursorPicture {
  int32_t width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<uint8_t> pixels;  // width x height x 4, top-down rows
};

class Presenter {
 public:
  using Invalidate = std::function<void(int32_t x, int32_t y, int32_t w, int32_t h)>;
  // showCursor and realCursor are the control's properties (any thread).
  Presenter(const std::atomic<bool>& showCursor, const std::atomic<bool>& realCursor, Invalidate invalidate);
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  plat::CriticalSection& lock() const { return lock_; }

  // ---- the queue in ----
  // Waits for room while `running` (the decoding thread).
  void Queue(PresentEntry&& e, const std::atomic<bool>& running);
  bool QueueFull() const { return (write_ + 1) % kPresentSlots == read_; }
  // Empties it (no worker running).
  void ClearQueue();

  // ---- the presentation thread ----
  // Draws every entry due by `now` while `running`; the time of the next
  // entry (kEndOfTime when none is queued).  shownTime gets the time of the
  // last picture drawn.
  int32_t DrawDue(int32_t now, const std::atomic<bool>& running, std::atomic<int32_t>& shownTime);

  // ---- the surface (bottom-up B, G, R rows) ----
  int32_t width() const { return w_.load(); }
  int32_t height() const { return h_.load(); }
  void ResizeLocked(int32_t w, int32_t h);
  void ClearLocked() { std::fill(surface_.begin(), surface_.end(), 0); }
  void Copy(std::vector<uint8_t>& out, int32_t& w, int32_t& h) const;
  // A whole picture after a seek, with the cursor drawn at (x, y) from
  // cache slot `slot` (-1 none).
  void ShowWholeLocked(const Patch& whole, int32_t slot, int32_t x, int32_t y);

  // ---- the cursor pictures ----
  // A new run: no picture is known or drawn.
  void ForgetCursorsLocked();
  void StoreCursorLocked(size_t slot, CursorPicture&& pic) { cache_[slot] = std::move(pic); }
  void HotSpotLocked(size_t slot, int32_t& x, int32_t& y) const {
    x = cache_[slot].hotX;
    y = cache_[slot].hotY;
  }
  // The picture drawn while RealCursor is off (width x height B, G, R, A,
  // top-down); refused outside 1..256 a side.
  void SetSubstitute(int32_t width, int32_t height, const uint8_t* bgra, size_t bytes);

 private:
  void BlitPatch(const Patch& p);
  void DrawCursor(int32_t x, int32_t y);  // saves what it covers
  void RestoreCursorBackground();

  const std::atomic<bool>& showCursor_;
  const std::atomic<bool>& realCursor_;
  const Invalidate invalidate_;

  std::vector<PresentEntry> queue_;
  std::atomic<int32_t> read_{0}, write_{0};

  mutable plat::CriticalSection lock_;
  std::atomic<int32_t> w_{800}, h_{600};
  std::vector<uint8_t> surface_;
  std::vector<CursorPicture> cache_;
  CursorPicture substitute_;
  int32_t shown_ = -1;                     // cache slot drawn, -1 none
  int32_t curX_ = 0xFF00, curY_ = 0xFF00;  // last drawn point (top-left)
  std::vector<uint8_t> back_;
  int32_t backX_ = 0, backY_ = 0, backW_ = 0, backH_ = 0;
  bool backSaved_ = false;
};

}  // namespace zqplayer
