// The hook library's exports.  The session-wide part of the state (holder,
// target, mode, hot-key switch) lives in plat/hooks' state file; the X
// grabs and the hook thread belong to the process that installed.
#include "hook/zqhook.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "plat/base/ticks.h"
#include "plat/hooks/global_hook.h"
#include "plat/hooks/hook_state.h"

namespace {

constexpr int kF8 = 8, kF9 = 9, kF10 = 10, kF11 = 11, kF12 = 12;
constexpr intptr_t kHotKeyParam = 10;
constexpr uint32_t kApplyWaitMs = 1000;

struct ProcessHook {
  std::mutex lock;  // exports against each other
  plat::hooks::GlobalHook hook;
  bool installed = false;
  uint64_t myStart = 0;
  std::atomic<uint32_t> target{0};      // 0: post nothing
  std::atomic<uint32_t> seenGeneration{0};  // of the switch the grabs follow
};

ProcessHook& Self() {
  static ProcessHook p;
  return p;
}

bool IsMe(const plat::hooks::HookState& s) {
  return s.holderPid == getpid() && s.holderStart == Self().myStart;
}

// Which F-keys are hot keys in this mode while the switch is on.
uint32_t HotKeysFor(int32_t mode, bool enabled) {
  if (!enabled) return 0;
  uint32_t keys = (1u << kF10) | (1u << kF11) | (1u << kF12);
  if (mode != HookModeNormal) keys |= 1u << kF8;
  if (mode != HookModePresentation) keys |= 1u << kF9;
  return keys;
}

void PostHookMessage(uint32_t message, intptr_t value) {
  uint32_t target = Self().target.load();
  if (target) plat::PostMessage(target, message, 1, value);
}

void OnHookEvent(const plat::hooks::HookEvent& ev) {
  using plat::hooks::HookEvent;
  switch (ev.kind) {
    case HookEvent::FunctionKeyUp:
      if (ev.value >= kF8 && ev.value <= kF12)
        PostHookMessage(HotKeyF8Message + static_cast<uint32_t>(ev.value - kF8), kHotKeyParam);
      break;
    case HookEvent::SlideEscapeUp:
      PostHookMessage(EscapeKeyMessage, static_cast<intptr_t>(plat::GetTickCount()));
      break;
    case HookEvent::SlideLeftDown:
      PostHookMessage(PenLeftDownMessage, ev.value);
      break;
    case HookEvent::SlideLeftUp:
      PostHookMessage(PenLeftUpMessage, ev.value);
      break;
    case HookEvent::SlideRightUp:
      PostHookMessage(PenRightUpMessage, ev.value);
      break;
  }
}

// Tells EnableHotKey callers that the grabs follow the switch they set.
void MarkApplied() {
  uint32_t gen = Self().seenGeneration.load();
  plat::hooks::UpdateHookState([gen](plat::hooks::HookState& s) {
    if (!IsMe(s) || s.applied == gen) return false;
    s.applied = gen;
    return true;
  });
}

void ReleaseClaim() {
  plat::hooks::UpdateHookState([](plat::hooks::HookState& s) {
    if (!IsMe(s)) return false;
    s.holderPid = 0;
    s.holderStart = 0;
    s.target = 0;
    return true;
  });
}

}  // namespace

extern "C" {

int16_t InstallMessageHook(plat::WindowId hwndTarget, int32_t mode) {
  ProcessHook& p = Self();
  std::lock_guard<std::mutex> g(p.lock);
  if (p.installed) return 0;
  p.myStart = plat::hooks::ProcessStartTime(getpid());
  bool claimed = false;
  bool written = plat::hooks::UpdateHookState([&](plat::hooks::HookState& s) {
    if (plat::hooks::HolderAlive(s)) return false;
    s.holderPid = getpid();
    s.holderStart = p.myStart;
    s.target = hwndTarget;
    s.mode = mode;
    claimed = true;
    return true;
  });
  if (!written || !claimed) return 0;
  p.target = hwndTarget;
  plat::hooks::GlobalHookConfig cfg;
  cfg.watchPath = plat::hooks::HookStatePath();
  cfg.slideShow = mode != HookModeNormal;
  cfg.hotKeys = [mode] {
    plat::hooks::HookState s = plat::hooks::ReadHookState();
    Self().seenGeneration = s.generation;
    return HotKeysFor(mode, s.hotKeysEnabled != 0);
  };
  cfg.applied = MarkApplied;
  cfg.event = OnHookEvent;
  if (!p.hook.Start(std::move(cfg))) {
    p.target = 0;
    ReleaseClaim();
    return 0;
  }
  MarkApplied();
  p.installed = true;
  return 1;
}

int16_t UnInstallMessageHook() {
  ProcessHook& p = Self();
  std::lock_guard<std::mutex> g(p.lock);
  if (!p.installed) return 1;
  // Nothing is posted from here on, even by a key released meanwhile.
  p.target = 0;
  ReleaseClaim();
  p.hook.Stop();
  p.installed = false;
  return 1;
}

int16_t EnableHotKey(int32_t enable) {
  uint32_t gen = 0;
  plat::hooks::UpdateHookState([&](plat::hooks::HookState& s) {
    s.hotKeysEnabled = enable != 0 ? 1 : 0;
    gen = ++s.generation;
    return true;
  });
  // The holder regrabs on its own thread; the switch counts as done once it
  // has (a vanished holder has nothing to do).
  for (uint32_t waited = 0; waited < kApplyWaitMs; waited += 2) {
    plat::hooks::HookState s = plat::hooks::ReadHookState();
    if (!plat::hooks::HolderAlive(s) || static_cast<int32_t>(s.applied - gen) >= 0) break;
    plat::Sleep(2);
  }
  return 1;
}

}  // extern "C"
