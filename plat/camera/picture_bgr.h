#pragma once
// Camera pictures (camera.h's layouts) as top-down B, G, R bytes, for
// showing them.
#include <cstdint>
#include <vector>

namespace plat::camera {

// False for a layout or size the picture cannot be (out keeps no meaning).
bool PictureToBgr(uint32_t fourcc, int32_t width, int32_t height, const uint8_t* data, uint32_t bytes,
                  std::vector<uint8_t>& out);

}  // namespace plat::camera
