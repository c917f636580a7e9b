// A shared library that posts to windows made by the program that loads it.
#include <cstdint>

#include "plat/msg/msg.h"

extern "C" bool BrvFixturePost(uint32_t hwnd, uint32_t msg, uintptr_t wParam) {
  return plat::PostMessage(hwnd, msg, wParam, 0);
}
