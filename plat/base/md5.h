#pragma once
#include "plat/base/export.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

BRV_EXPORT std::array<uint8_t, 16> Md5(const void* data, size_t size);
// Lower-case hexadecimal digest of the bytes.
BRV_EXPORT std::string Md5Hex(std::string_view bytes);

}  // namespace plat
