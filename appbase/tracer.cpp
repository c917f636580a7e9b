#include "appbase/tracer.h"

namespace {

constexpr size_t kMaxTitleChars = 254;  // a 255-character buffer with its NUL

std::string CutUtf8(const std::string& s, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (chars == maxChars) return s.substr(0, i);
    ++chars;
  }
  return s;
}

void Raise(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

CTracer::~CTracer() { StopMouseTracing(); }

std::string CTracer::WindowTextUnderMouse() const {
  std::string title = plat::hooks::DesktopWindowTitle(WindowHandleUnderMouse());
  return CutUtf8(title.substr(0, title.find('\0')), kMaxTitleChars);
}

uint32_t CTracer::WindowHandleUnderMouse() const { return plat::hooks::DesktopWindowAt(coordinateX_, coordinateY_); }

void CTracer::StartMouseTracing(plat::WindowId hwnd) {
  if (!plat::IsWindow(hwnd)) return;
  modHook::TracerWindow = hwnd;
  if (modHook::HasTracerProperty(hwnd)) return;  // already traced
  if (!modHook::SetTracerProperty(hwnd, this)) return;
  hook_ = modHook::InstallMouseHook();
  if (!hook_) {
    modHook::RemoveTracerProperty(hwnd);
    return;
  }
  propertyWindow_ = hwnd;
}

void CTracer::StopMouseTracing() {
  if (!hook_) return;
  // The property this object set, not the last traced window's: another
  // tracer's property must not go, nor ours stay behind for a dead object.
  if (modHook::GetTracerObject(propertyWindow_) == this) modHook::RemoveTracerProperty(propertyWindow_);
  hook_.reset();
  propertyWindow_ = 0;
}

void CTracer::MouseProc(const plat::hooks::InputEvent& ev) {
  last_ = ev;
  using K = plat::hooks::InputEvent;
  switch (ev.kind) {
    case K::Move:
      coordinateX_ = ev.x;
      coordinateY_ = ev.y;
      Raise(OnSystemMouseMove);
      break;
    case K::Wheel: Raise(OnSystemMouseWheel); break;
    case K::LeftDown: Raise(OnSystemMouseLeftDown); break;
    case K::LeftUp: Raise(OnSystemMouseLeftUp); break;
    case K::RightDown: Raise(OnSystemMouseRightDown); break;
    case K::RightUp: Raise(OnSystemMouseRightUp); break;
    case K::MiddleDown: Raise(OnSystemMouseMiddleDown); break;
    case K::MiddleUp: Raise(OnSystemMouseMiddleUp); break;
    case K::KeyUp: break;
  }
}
