#include "core/devices/xvid_decoder.h"

#include <xvid.h>

#include <cstring>

namespace {

// Largest picture side taken from a stream (a screen is at most this wide).
constexpr int kMaxSide = 8192;
// The bitstream reader fetches whole words ahead of its position.
constexpr size_t kPadding = 16;

bool GlobalInit() {
  static const bool ok = [] {
    xvid_gbl_init_t init{};
    init.version = XVID_VERSION;
    return xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr) >= 0;
  }();
  return ok;
}

}  // namespace

int CXvidDecoder::Initialize() {
  Destroy();
  width_ = height_ = 0;
  if (!GlobalInit()) return 0;
  xvid_dec_create_t create{};
  create.version = XVID_VERSION;
  if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0 || !create.handle) return 0;
  handle_ = create.handle;
  return 1;
}

void CXvidDecoder::Destroy() {
  if (!handle_) return;
  xvid_decore(handle_, XVID_DEC_DESTROY, nullptr, nullptr);
  handle_ = nullptr;
}

void CXvidDecoder::Reset() {
  Initialize();
}

int CXvidDecoder::Call(const uint8_t* bits, int length, int csp, uint8_t* out, int stride,
                       XvidDecodeStats* st) {
  if (!handle_ || !bits || length <= 0) return -1;
  padded_.assign(bits, bits + length);
  padded_.resize(static_cast<size_t>(length) + kPadding, 0);
  xvid_dec_frame_t frame{};
  frame.version = XVID_VERSION;
  frame.bitstream = padded_.data();
  frame.length = length;
  frame.output.csp = out ? csp : XVID_CSP_NULL;
  frame.output.plane[0] = out;
  frame.output.stride[0] = stride;
  xvid_dec_stats_t stats{};
  stats.version = XVID_VERSION;
  const int used = xvid_decore(handle_, XVID_DEC_DECODE, &frame, &stats);
  XvidDecodeStats s;
  s.type = stats.type;
  if (stats.type == XVID_TYPE_VOL) {
    s.width = stats.data.vol.width;
    s.height = stats.data.vol.height;
    if (s.width <= 0 || s.height <= 0 || s.width > kMaxSide || s.height > kMaxSide) {
      Reset();
      s.type = 0;
    } else {
      width_ = s.width;
      height_ = s.height;
    }
  }
  if (st) *st = s;
  return used;
}

int CXvidDecoder::Decode(const uint8_t* bits, int length, uint8_t* i420, size_t capacity,
                         XvidDecodeStats* stats) {
  const size_t need = static_cast<size_t>(width_) * height_ * 3 / 2;
  const bool fits = width_ > 0 && i420 && need <= capacity;
  return Call(bits, length, XVID_CSP_I420, fits ? i420 : nullptr, width_, stats);
}

int CXvidDecoder::DecodeBgr(const uint8_t* bits, int length, uint8_t* out, size_t capacity,
                            uint8_t* tmp) {
  uint8_t* target = tmp ? tmp : out;
  XvidDecodeStats st;
  bool picture = false;
  while (length > 1 && !picture) {
    const size_t need = static_cast<size_t>(width_) * height_ * 3;
    const bool fits = width_ > 0 && target && need > 0 && need <= capacity;
    const int used = Call(bits, length, XVID_CSP_BGR, fits ? target : nullptr, width_ * 3, &st);
    if (used < 0) return 0;
    picture = st.type > 0;
    if (picture && !fits) return 0;
    if (used == 0 && !picture) return 0;  // nothing more will come out
    bits += used;
    length -= used;
  }
  if (!picture || length < 0) return 0;
  const size_t row = static_cast<size_t>(width_) * 3;
  if (tmp) {
    for (int y = 0; y < height_; ++y)
      std::memcpy(out + row * static_cast<size_t>(height_ - 1 - y), tmp + row * static_cast<size_t>(y), row);
  }
  return static_cast<int>(row * static_cast<size_t>(height_));
}
