#pragma once
// The system-wide keyboard hook over X11: chosen function keys are grabbed
// on the root window (so that the focused program never sees them) and
// reported on release, one report per press however long the key is held;
// the clicks and Esc of a slide-show window are watched through XInput2 raw
// events without taking them from the window.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "plat/base/export.h"
#include "plat/base/job_thread.h"

namespace plat::hooks {

struct HookEvent {
  enum Kind { FunctionKeyUp, SlideEscapeUp, SlideLeftDown, SlideLeftUp, SlideRightUp } kind;
  int32_t value = 0;  // F-key number (1..12) or the pointer's screen x
};

struct GlobalHookConfig {
  // Which function keys to take now: bit n for Fn.  Called on the hook
  // thread at the start and after every change of watchPath.
  std::function<uint32_t()> hotKeys;
  // Called on the hook thread once the grabs follow a change of watchPath.
  std::function<void()> applied;
  // Called on the hook thread for every event; must not block.
  std::function<void(const HookEvent&)> event;
  std::string watchPath;
  // Look for the slide show's window now (FindSlideShowWindow) and report
  // its clicks and Esc; a slide show that starts later is not watched.
  bool slideShow = false;
  const char* display = nullptr;  // null: $DISPLAY
};

// The slide show's window on the display (null: $DISPLAY): the presentation
// program's top-level window in full-screen state; 0 when no show is up.
BRV_EXPORT uint32_t FindSlideShowWindow(const char* display = nullptr);

class BRV_EXPORT GlobalHook {
 public:
  GlobalHook();
  ~GlobalHook();  // Stop
  GlobalHook(const GlobalHook&) = delete;
  GlobalHook& operator=(const GlobalHook&) = delete;

  // Connects to the display, grabs and starts the hook thread.  False when
  // the display cannot be opened or lacks XInput 2.2.  Not thread-safe with
  // Stop.
  bool Start(GlobalHookConfig cfg);
  // Ends the thread and releases every grab; safe to call when not started.
  void Stop();
  // True when the slide-show window was found at Start.
  bool WatchesSlideShow() const { return slideShowWatched_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  plat::JobThread thread_;
  int stopFd_ = -1;
  bool slideShowWatched_ = false;
};

}  // namespace plat::hooks
