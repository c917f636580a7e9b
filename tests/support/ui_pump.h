#pragma once
// Runs Qt's events and the platform's messages until done() holds or `ms`
// pass: the wait of every test that drives a window.
#include <cstdint>
#include <functional>

#include "plat/base/ticks.h"
#include "plat/ui/app.h"

namespace testsupport {

inline bool PumpUntil(const std::function<bool()>& done, uint32_t ms = 60000, uint32_t stepMs = 5) {
  const uint64_t end = plat::GetTickCount64() + ms;
  while (!done()) {
    if (plat::GetTickCount64() > end) return done();
    ui::DoEvents();
    plat::Sleep(stepMs);
  }
  return true;
}

}  // namespace testsupport
