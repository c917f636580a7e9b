#pragma once
// One camera picture coded into a VIDEO (key) or VIDEX record.
#include <cstddef>
#include <cstdint>

#include "advedit/picture_encoder.h"
#include "core/format/media_format.h"

namespace advedit {

// Codes the picture into data (the record's payload area, capacity bytes)
// and, when something came out, fills head's tag and length (the caller sets
// its time).  The record length, or the encoder's result (0 or less).
int32_t genVideo(PictureEncoder& encoder, uint8_t* data, size_t capacity, const uint8_t* picture,
                 bool forceKey, RecordHead* head);

}  // namespace advedit
