#include <cstdlib>
#include <cstring>

#include "plat/camera/camera.h"
#include "plat/camera/test_camera.h"
#include "plat/camera/v4l2_camera.h"

namespace plat::camera {

bool TestDevicesEnabled() {
  const char* test = std::getenv("BRIVANTA_TEST_DEVICES");
  return test && std::strcmp(test, "1") == 0;
}

std::vector<CameraInfo> ListCameras() {
  std::vector<CameraInfo> out = V4l2Cameras();
  if (TestDevicesEnabled())
    for (CameraInfo& c : TestCameras()) out.push_back(std::move(c));
  return out;
}

std::unique_ptr<Camera> Camera::Open(const CameraInfo& info, std::string* error) {
  if (info.path.rfind("test:", 0) == 0) {
    if (!TestDevicesEnabled()) {
      if (error) *error = "test devices are not enabled";
      return nullptr;
    }
    auto c = OpenTestCamera(info);
    if (!c && error) *error = "no such test camera: " + info.path;
    return c;
  }
  return OpenV4l2Camera(info, error);
}

uint32_t PictureBytes(uint32_t fourcc, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return 0;
  const uint32_t pixels = uint32_t(width) * uint32_t(height);
  switch (fourcc) {
    case kYuyv:
    case kUyvy:
    case kYvyu: return pixels * 2;
    case kI420:
    case kYv12: return pixels * 3 / 2;
    case kRgb24: return pixels * 3;
    default: return 0;
  }
}

}  // namespace plat::camera
