#include "core/engine/capture_devices.h"

#include <atomic>

namespace {
std::atomic<CaptureDevicesFactory> g_factory{nullptr};
}  // namespace

void SetCaptureDevicesFactory(CaptureDevicesFactory factory) { g_factory = factory; }

std::unique_ptr<CaptureDevices> MakeCaptureDevices() {
  if (CaptureDevicesFactory f = g_factory.load()) return f();
  return nullptr;
}
