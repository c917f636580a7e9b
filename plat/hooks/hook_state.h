#pragma once
// The system-wide state of the hot-key hook: who holds it (process, target
// window, mode) and whether the hot keys are on.  Every process of the user
// sees the same state: a small file under the runtime folder, read and
// written under flock.
#include "plat/base/export.h"
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace plat::hooks {

struct HookState {
  pid_t holderPid = 0;          // 0: nobody holds the hook
  uint64_t holderStart = 0;     // the holder's start time, so that a reused pid is not taken for it
  uint32_t target = 0;          // plat window id that receives the messages
  int32_t mode = 0;
  int32_t hotKeysEnabled = 1;   // on until somebody switches them off
  uint32_t generation = 0;      // counts changes of hotKeysEnabled
  uint32_t applied = 0;         // the generation the holder has put into effect
};

// $XDG_RUNTIME_DIR/Brivanta5/hook.state
BRV_EXPORT std::string HookStatePath();

// The state lasts while any process that used it runs: the first read or
// update of a process that finds no other user left starts from the
// initial state, so that a crash cannot leave the hot keys off for good.

// Reads the state; a missing or unreadable file gives the initial state.
BRV_EXPORT HookState ReadHookState();

// Runs fn on the state under an exclusive lock and writes back what it left
// when it returns true.  False when the file cannot be opened or written.
template <class Fn>
bool UpdateHookState(Fn&& fn);
BRV_EXPORT bool UpdateHookStateRaw(bool (*fn)(HookState&, void*), void* ctx);

// The start time of a process (clock ticks after boot), 0 when it is gone.
BRV_EXPORT uint64_t ProcessStartTime(pid_t pid);
// True when the state names a holder that still runs.
BRV_EXPORT bool HolderAlive(const HookState& s);

template <class Fn>
bool UpdateHookState(Fn&& fn) {
  return UpdateHookStateRaw(
      [](HookState& s, void* ctx) -> bool { return (*static_cast<Fn*>(ctx))(s); }, &fn);
}

}  // namespace plat::hooks
