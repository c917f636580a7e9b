#pragma once
// A seek's stretch composed ahead of the record loop: the blocks its plan
// keeps are independent zlib or LZMA streams, decoded on the screen
// decoder's helpers each into a buffer of its own and then pasted in their
// order; JPEG blocks and blocks added to what lies beneath decode in order
// at the paste.  The plan then skips the blocks composed, so the loop only
// keeps their times; a block that did not decode stays in the loop, which
// fails on it as before.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plat/base/sync.h"
#include "player/screen_decoder.h"
#include "player/seek_plan.h"

namespace zqplayer {

// p[0, n) holds the plan's records from the key frame on.  snapshot: the
// picture of the plan's start, swapped into the image first (null: the plan
// starts at the key frame, from the image as it is).  The image changes
// under pictureLock.  False, nothing changed, for a stretch with MPEG-4
// blocks or a picture of another size than the screen decoder's.
bool ComposeSeekStretch(const uint8_t* p, size_t n, SeekPlan& plan, int32_t w, int32_t h, ScreenDecoder& screen,
                        plat::CriticalSection& pictureLock, std::vector<uint8_t>* snapshot);

}  // namespace zqplayer
