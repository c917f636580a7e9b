#include "core/format/component_message.h"

#include <atomic>
#include <cstdio>

#include "core/core_trace.h"

namespace zqcore {
namespace {
std::atomic<ComponentMessageHandler> g_handler{nullptr};
}

void SetComponentMessageHandler(ComponentMessageHandler handler) { g_handler.store(handler); }

void ShowComponentMessage(const char* text) {
  if (ComponentMessageHandler h = g_handler.load()) {
    h(text);
    return;
  }
  DebuggerOutput("%s", text);
  std::fprintf(stderr, "%s\n", text);
}

}  // namespace zqcore
