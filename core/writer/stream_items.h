#pragma once
// The items the recording threads queue for the record multiplexer.
#include <cstdint>

#include "core/format/media_format.h"

#pragma pack(push, 1)

// A screen item in kScreen: this head, then the coded block.  Dropping the
// first 4 bytes and putting the FRAME tag in place of itemFlags turns it
// into a FRAME record.
struct ScreenItemHead {
  int16_t cursorX;    // key frames: cursor relative to the capture area, else 0
  int16_t cursorY;
  uint8_t itemFlags;  // kItem*
  uint32_t itemSize;  // the whole item
  uint32_t timeMs;
  ScreenBlock block;
};

// A kCursor item.
struct CursorNode {
  int32_t timeMs;
  int16_t x;          // relative to the capture area's top-left corner
  int16_t y;
  int32_t hasPicture; // 1 when poolIndex names a cursor picture
  uint16_t poolIndex;
};

#pragma pack(pop)

static_assert(sizeof(ScreenItemHead) == 25);
static_assert(sizeof(CursorNode) == 14);

namespace zq {
inline constexpr uint8_t kItemCommand = 0x10;  // a command item follows (not produced)
inline constexpr uint8_t kItemKeyFrame = 0x20;
inline constexpr uint8_t kItemAskedKey = 0x40; // key frame asked for by AddKeyFrame
inline constexpr uint8_t kItemDrop = 0x80;
inline constexpr uint32_t kScreenItemPrefix = 4;  // bytes not written to the file
}  // namespace zq
