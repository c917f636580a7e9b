#pragma once
// One fuzz input: a u16 length, that many bytes of command file, then the
// media file.
#include <cstdint>
#include <string>

namespace edfuzz {

inline std::string Pack(const std::string& commands, const std::string& media) {
  const uint16_t n = static_cast<uint16_t>(commands.size());
  return std::string(reinterpret_cast<const char*>(&n), 2) + commands + media;
}

}  // namespace edfuzz
