#pragma once
// What genVideo needs of a picture encoder.
#include <cstddef>
#include <cstdint>

namespace advedit {

class PictureEncoder {
 public:
  virtual ~PictureEncoder() = default;
  // Codes one picture into out (capacity bytes): the coded length, 0 or less
  // when nothing came out; isKey tells an intra picture.
  virtual int Encode(const uint8_t* picture, uint8_t* out, size_t capacity, bool forceKey,
                     bool* isKey) = 0;
};

}  // namespace advedit
