#pragma once
// zlib packing at level 9 of a large picture on several threads: the
// picture is cut into parts that are packed side by side, each with the
// part before as its dictionary, and joined into one zlib stream (as pigz
// does).  It unpacks to the same bytes as compress2's stream; a small input
// is packed by compress2 itself, byte for byte as before.
#include <cstddef>
#include <cstdint>

namespace editctl {

// Packs n bytes of in into out (capacity bytes); false when it does not fit
// or zlib fails.  packed: the stream's length.
bool PackLevel9(const uint8_t* in, size_t n, uint8_t* out, size_t capacity, size_t& packed);

}  // namespace editctl
