#pragma once
// The exports' frame decoder is the format library's; these are its names
// inside the export library.
#include "core/format/frame_decoder.h"

namespace convert {

using zq::BlockPicture;
using zq::DecodeFrameBlock;
using zq::FrameBuffers;
using zq::FrameDecoder;
using zq::FreeFrameDecoder;
using zq::LoadFrameDecoder;
using zq::PictureFormat;
using zq::TheFrameDecoder;
using zq::WidenToMultipleOf4;

}  // namespace convert
