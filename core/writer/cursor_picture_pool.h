#pragma once
// Every cursor shape seen in a recording, captured once: a zlib-compressed
// bottom-up 24-bit picture in which B = G = R = 255 is transparent.  Entry 0
// is the hidden cursor.  Filled and read on the grab thread only.
#include <cstdint>
#include <vector>

#include "core/format/media_format.h"

struct CursorPicture {
  uint16_t picWidth = 0;
  uint16_t picHeight = 0;
  uint16_t hotspotX = 0;
  uint16_t hotspotY = 0;
  uint64_t handle = 0;          // the cursor the picture was taken from; 0 none
  std::vector<uint8_t> data;    // compressed picture
};

class CursorPicturePool {
 public:
  CursorPicturePool();

  // Index of the new entry, or -1 when the pool cannot grow.
  int Add(CursorPicture picture);
  // Index of the entry taken from `handle`, or -1.
  int FindHandle(uint64_t handle) const;
  // Null for an index outside the pool.
  const CursorPicture* Get(int index) const;
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  std::vector<CursorPicture> entries_;
};
