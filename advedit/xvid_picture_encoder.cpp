#include "advedit/xvid_picture_encoder.h"

#include <xvid.h>

#include <climits>
#include <cmath>

namespace advedit {

XvidPictureEncoder::XvidPictureEncoder(int width, int height, double fps, int bitrate, int maxKeyInterval,
                                       int inputCsp)
    : width_(width), height_(height), fps_(fps), bitrate_(bitrate), maxKey_(maxKeyInterval), csp_(inputCsp) {}

int XvidPictureEncoder::Initialize() {
  Destroy();
  if (width_ <= 0 || height_ <= 0 || width_ > 8192 || height_ > 8192 || fps_ <= 0) return 0;
  xvid_gbl_init_t init{};
  init.version = XVID_VERSION;
  if (xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr) < 0) return 0;

  xvid_plugin_single_t single{};
  single.version = XVID_VERSION;
  single.bitrate = bitrate_;
  xvid_enc_plugin_t plugin{xvid_plugin_single, &single};

  xvid_enc_create_t create{};
  create.version = XVID_VERSION;
  create.profile = 0;
  create.width = width_;
  create.height = height_;
  create.num_plugins = 1;
  create.plugins = &plugin;
  // A whole frame rate counts in steps of 1; others as n/1001.
  if (fps_ == std::floor(fps_)) {
    create.fincr = 1;
    create.fbase = static_cast<int>(fps_);
  } else {
    create.fincr = 1001;
    create.fbase = static_cast<int>(std::lround(fps_ * 1001));
  }
  create.max_key_interval = maxKey_ > 0 ? maxKey_ : static_cast<int>(fps_ * 10);
  if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0 || !create.handle) return 0;
  handle_ = create.handle;
  return 1;
}

void XvidPictureEncoder::Destroy() {
  if (!handle_) return;
  xvid_encore(handle_, XVID_ENC_DESTROY, nullptr, nullptr);
  handle_ = nullptr;
}

int XvidPictureEncoder::Encode(const uint8_t* picture, uint8_t* out, size_t capacity, bool forceKey,
                               bool* isKey) {
  if (isKey) *isKey = false;
  if (!handle_ || !picture || !out || capacity == 0) return -1;
  xvid_enc_frame_t frame{};
  frame.version = XVID_VERSION;
  frame.vop_flags = XVID_VOP_HALFPEL | XVID_VOP_INTER4V;
  frame.motion = 0;
  frame.type = forceKey ? XVID_TYPE_IVOP : XVID_TYPE_AUTO;
  frame.bitstream = out;
  frame.length = static_cast<int>(capacity > INT_MAX ? INT_MAX : capacity);
  if (csp_ == kXvidInputBgr) {
    frame.input.csp = XVID_CSP_BGR;
    frame.input.plane[0] = const_cast<uint8_t*>(picture);
    frame.input.stride[0] = width_ * 3;
  } else {
    frame.input.csp = XVID_CSP_I420;
    frame.input.plane[0] = const_cast<uint8_t*>(picture);
    frame.input.stride[0] = width_;
  }
  xvid_enc_stats_t stats{};
  stats.version = XVID_VERSION;
  const int n = xvid_encore(handle_, XVID_ENC_ENCODE, &frame, &stats);
  if (isKey) *isKey = n > 0 && (frame.out_flags & XVID_KEYFRAME);
  return n;
}

}  // namespace advedit
