#pragma once
// Services the exporters share: running an outside program unseen, and
// copying, flipping and resizing whole pictures held in BlockPicture
// descriptors (their rectangle gives the size; rows packed, no padding).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/frame_decoder.h"

namespace convert {

// Starts argv (never through a shell) hidden in dir and waits for it.  1 when
// it was started, 0 otherwise.  *exitCode gets its exit status.  When
// keepRunning is given and falls to 0 the program is ended at once and
// *exitCode becomes -1.
int RunProgramHidden(const std::vector<std::string>& argv, const std::string& dir, int* exitCode,
                     const std::atomic<int32_t>* keepRunning = nullptr);

// Copies width x height pixels of depth bits and gives dst that rectangle.
// False (nothing copied) when either buffer is too small.
bool CopyPicture(int depth, int width, int height, BlockPicture& dst, const BlockPicture& src);

// Reverses the rows of the picture's rectangle.
void FlipPictureRows(BlockPicture& picture, int depth);

// dst's rectangle, preset to a region of src (24-bit, its rectangle the
// whole picture), is carried to a picture of targetWidth x targetHeight:
// the matching region is filled bilinearly, densely, and left in dst's
// rectangle.  False when the sizes are unusable or dst is too small.
bool ResizePictureRegion(BlockPicture& dst, const BlockPicture& src, int targetWidth, int targetHeight);

inline int PictureWidth(const BlockPicture& p) { return int{p.block.right} - p.block.left + 1; }
inline int PictureHeight(const BlockPicture& p) { return int{p.block.bottom} - p.block.top + 1; }
void SetRect(BlockPicture& p, int left, int top, int right, int bottom);

}  // namespace convert
