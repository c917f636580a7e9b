#pragma once
// Test-pattern cameras, listed only when BRIVANTA_TEST_DEVICES=1: the
// machines the suite is tested on have no camera.  "Test camera (unplugs)"
// is pulled out 3 s into each start: it stops and reports itself lost.
// BRIVANTA_TEST_CAMERAS, a comma-separated list of kinds (pattern, uyvy,
// dv, unplugs), lists only those: a scenario that needs a webcam leaves out
// the DV camera, which a device choice would otherwise always prefer.
#include <memory>
#include <string>
#include <vector>

#include "plat/camera/camera.h"

namespace plat::camera {

std::vector<CameraInfo> TestCameras();
std::unique_ptr<Camera> OpenTestCamera(const CameraInfo& info);

}  // namespace plat::camera
