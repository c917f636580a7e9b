#pragma once
// The zlib stream's Adler-32 check value, with SSSE3 where the processor
// has it: on screen blocks, which pack fast, zlib's own byte loop was a
// seventh of the packing time.
#include <cstddef>
#include <cstdint>

namespace screen {

// Continues `adler` (1 to start) over n bytes; the value zlib's adler32 gives.
uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t n);
// The byte-loop form, for processors without SSSE3 and for checks.
uint32_t Adler32Plain(uint32_t adler, const uint8_t* data, size_t n);

}  // namespace screen
