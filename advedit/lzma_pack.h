#pragma once
// Screen-block payloads of compression kind 6: 5 bytes of LZMA properties,
// then the LZMA stream.  The inverse is zq::LzmaUnpackBlock.
#include "plat/base/export.h"
#include <cstddef>
#include <cstdint>

namespace advedit {

inline constexpr size_t kLzmaPropsBytes = 5;

// *length in: room at dst (properties included), out: payload bytes.  The
// LZMA SDK's result (0 on success); a room below the properties fails.
BRV_EXPORT int LzmaPackBlock(uint8_t* dst, size_t* length, const uint8_t* src, size_t srcLength, int level);

}  // namespace advedit
