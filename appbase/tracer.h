#pragma once
// Follows the mouse over the whole desktop for a form (picking a window or
// a region): events for moves, the wheel and the buttons, the position of
// the last move and the window under it.  Input is never taken from anybody.
#include <cstdint>
#include <functional>
#include <string>

#include "appbase/modHook.h"

class CTracer {
 public:
  CTracer() = default;
  ~CTracer();  // StopMouseTracing
  CTracer(const CTracer&) = delete;
  CTracer& operator=(const CTracer&) = delete;

  int32_t CoordinateX() const { return coordinateX_; }
  int32_t CoordinateY() const { return coordinateY_; }
  // The title (UTF-8, at most 254 characters) of the window at the last move.
  std::string WindowTextUnderMouse() const;
  // The top-level window at the last move (an X window id), 0 for none.
  uint32_t WindowHandleUnderMouse() const;

  // Raised on the thread that started tracing.
  std::function<void()> OnSystemMouseMove, OnSystemMouseWheel, OnSystemMouseLeftDown, OnSystemMouseLeftUp,
      OnSystemMouseRightDown, OnSystemMouseRightUp, OnSystemMouseMiddleDown, OnSystemMouseMiddleUp;

  // hwnd must be a window of the calling thread, which keeps handling its
  // messages while tracing.
  void StartMouseTracing(plat::WindowId hwnd);
  void StopMouseTracing();

 private:
  friend void modHook::MouseHookProc(const plat::hooks::InputEvent&);
  void MouseProc(const plat::hooks::InputEvent& ev);

  int32_t coordinateX_ = 0, coordinateY_ = 0;
  modHook::HookHandle hook_;
  plat::WindowId propertyWindow_ = 0;
  plat::hooks::InputEvent last_{plat::hooks::InputEvent::Move};
};
