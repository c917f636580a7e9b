#pragma once
// Cameras behind the kernel's V4L2 interface (/dev/video*): the formats the
// suite takes are YUYV, YU12, BGR24 and MJPG.
#include <memory>
#include <string>
#include <vector>

#include "plat/camera/camera.h"

namespace plat::camera {

std::vector<CameraInfo> V4l2Cameras();
std::unique_ptr<Camera> OpenV4l2Camera(const CameraInfo& info, std::string* error);

}  // namespace plat::camera
