#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

std::array<uint8_t, 16> Md5(const void* data, size_t size);
// Lower-case hexadecimal digest of the bytes.
std::string Md5Hex(std::string_view bytes);

}  // namespace plat
