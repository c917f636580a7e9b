#include "core/devices/xvid_encoder.h"

#include <xvid.h>

#include <cmath>

#include "core/devices/capture_formats.h"

namespace {

constexpr int kAdvancedSimpleL4 = 0xF4;
// Quality 6 of the motion and picture preset tables.
constexpr int kMotionPresets[] = {0, 0x1, 0x11, 0x53, 0x3053, 0x3053, 0x3C53};
constexpr int kPicturePresets[] = {0, 0, 0x2, 0x6, 0x6, 0xE, 0x8E};
constexpr int kMotionExtra = 0x3E000000;

}  // namespace

CXvidEncoder::CXvidEncoder(int32_t width, int32_t height, double frameRate, int32_t bitrate,
                           int32_t maxKeyInterval, int32_t colourSpace)
    : width_(width), height_(height), frameRate_(frameRate), bitrate_(bitrate),
      maxKeyInterval_(maxKeyInterval), colourSpace_(colourSpace) {}

CXvidEncoder::~CXvidEncoder() {
  if (handle_) xvid_encore(handle_, XVID_ENC_DESTROY, nullptr, nullptr);
}

void CXvidEncoder::RateParts(double frameRate, int32_t& base, int32_t& increment) {
  if (frameRate - std::floor(frameRate) >= 1e-10) {
    increment = 1001;
    base = static_cast<int32_t>(frameRate * 1001);
  } else {
    increment = 1;
    base = static_cast<int32_t>(frameRate);
  }
}

int32_t CXvidEncoder::Stride(int32_t colourSpace, int32_t width) {
  switch (colourSpace) {
    // All packed 4:2:2 layouts take two bytes per pixel.
    case csp::kYuy2:
    case csp::kUyvy:
    case csp::kYvyu: return width * 2;
    case csp::kBgr: return width * 3;
    default: return width;
  }
}

int CXvidEncoder::Initialize() {
  if (handle_ || width_ <= 0 || height_ <= 0 || !(frameRate_ > 0)) return 0;
  xvid_gbl_init_t init{};
  init.version = XVID_MAKE_VERSION(1, 1, 3);
  if (xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr) < 0) return 0;

  xvid_plugin_single_t single{};
  single.version = XVID_VERSION;
  single.bitrate = bitrate_;
  xvid_enc_plugin_t plugin{xvid_plugin_single, &single};

  xvid_enc_create_t create{};
  create.version = XVID_VERSION;
  create.profile = kAdvancedSimpleL4;
  create.width = width_;
  create.height = height_;
  RateParts(frameRate_, create.fbase, create.fincr);
  create.max_key_interval = maxKeyInterval_ > 0 ? maxKeyInterval_ : static_cast<int>(frameRate_ * 10);
  create.max_bframes = 0;
  create.bquant_ratio = 150;
  create.bquant_offset = 100;
  create.frame_drop_ratio = 0;
  create.global = 0;
  create.plugins = &plugin;
  create.num_plugins = 1;
  if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0 || !create.handle) return 0;
  handle_ = create.handle;
  return 1;
}

int CXvidEncoder::Encode(const uint8_t* picture, uint8_t* out, int32_t outSize, bool forceKey, bool* isKey) {
  if (isKey) *isKey = false;
  if (!handle_ || !out || outSize <= 0) return -1;
  xvid_enc_frame_t frame{};
  frame.version = XVID_VERSION;
  frame.bitstream = out;
  frame.length = outSize;
  if (picture) {
    frame.input.csp = colourSpace_;
    frame.input.plane[0] = const_cast<uint8_t*>(picture);
    frame.input.stride[0] = Stride(colourSpace_, width_);
  } else {
    frame.input.csp = XVID_CSP_NULL;
  }
  frame.vol_flags = 0;
  frame.vop_flags = kPicturePresets[quality_];
  frame.motion = kMotionPresets[quality_] | kMotionExtra;
  frame.type = forceKey ? XVID_TYPE_IVOP : XVID_TYPE_AUTO;
  frame.quant = 0;
  xvid_enc_stats_t stats{};
  stats.version = XVID_VERSION;
  const int n = xvid_encore(handle_, XVID_ENC_ENCODE, &frame, &stats);
  if (n >= 0 && isKey) *isKey = (frame.out_flags & XVID_KEYFRAME) != 0;
  return n;
}
