#pragma once
// One camera picture coded into a VIDEO (key) or VIDEX record.
#include "plat/base/export.h"

#include <cstddef>
#include <cstdint>

#include "core/devices/xvid_encoder.h"
#include "core/format/media_format.h"

namespace advedit {

// Codes the picture into data (the record's payload area, capacity bytes)
// and, when something came out, fills head's tag and length (the caller sets
// its time).  The record length, or the encoder's result (0 or less).
BRV_EXPORT int32_t genVideo(CXvidEncoder& encoder, uint8_t* data, size_t capacity, const uint8_t* picture,
                            bool forceKey, RecordHead* head);

}  // namespace advedit
