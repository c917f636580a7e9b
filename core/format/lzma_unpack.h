#pragma once
// LZMA blocks (compression kind 6): 5 bytes of LZMA properties, then the
// LZMA stream, which need not carry an end mark.
#include <cstddef>
#include <cstdint>

#include "plat/base/export.h"

namespace zq {

// *dstLen in: room, out: bytes written.  The LZMA SDK's result (0 = SZ_OK).
BRV_EXPORT int LzmaUnpackBlock(uint8_t* dst, size_t* dstLen, const uint8_t* src, size_t srcLen);

}  // namespace zq
