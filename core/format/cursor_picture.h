#pragma once
// The one unpack of a CURSOR_PIC record's picture, for every player and
// export.  The sizes come from the file, so they are checked against the
// bytes the record holds before anything is allocated.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/format/media_format.h"

#include "plat/base/export.h"

namespace zq {

// Largest cursor side a recording holds (the recorder captures at most 64).
inline constexpr uint32_t kMaxCursorSide = 256;

// What a CURSOR_PIC payload carries, by its length.
enum class CursorPicForm {
  Short,      // not even a position and a slot
  Reference,  // position and slot: the slot's picture is shown
  Cut,        // more than a reference, less than the picture fields
  Full,       // the picture fields and the zlib data
};

// The payload's form, and its fields (those its form holds; zero beyond).
BRV_EXPORT CursorPicForm ReadCursorPicInfo(const uint8_t* payload, size_t n, CursorPicInfo& info);

// A cursor picture: 24-bit B, G, R rows, top row first, each padded to 4
// bytes (rowBytes).
struct CursorImage {
  int32_t width = 0, height = 0;
  size_t rowBytes = 0;
  std::vector<uint8_t> rows;
};

// The picture of a full CURSOR_PIC payload (stored as a zlib stream of
// bottom-up rows).  False for the hidden cursor, a side outside 1..maxSide,
// a size the record's bytes could not describe, or data that does not
// unpack to exactly the picture.
BRV_EXPORT bool UnpackCursorPicture(const uint8_t* payload, size_t n, CursorImage& out,
                                    uint32_t maxSide = kMaxCursorSide);

}  // namespace zq
