#pragma once
// For tests that link a static copy of the player and reach into the
// control's classes: the control they create by ProgID comes from that
// copy.  The shared library loaded beside it would be a second engine
// with state of its own, and its classes would not be the test's.
#include <cstdint>
#include <memory>

#include "plat/com/com.h"
#include "player/ocx_player.h"

extern "C" plat::com::ComObject* BrvCreateObject(const char* progId);
extern "C" int32_t DllRegisterServer();

namespace playertest {

// The copy's own registration (its result and the file type it writes),
// then both ProgIDs served in-process by the copy's BrvCreateObject.
inline int32_t RegisterInProcess() {
  const int32_t registered = DllRegisterServer();
  for (const char* id : {zqplayer::kPlayerProgId, zqplayer::kPlayerProgIdVersion})
    plat::com::RegisterClass(id, [id] { return std::unique_ptr<plat::com::ComObject>(BrvCreateObject(id)); });
  return registered;
}

}  // namespace playertest
