#include "dump_audio.h"

#include <cstdlib>
#include <cstring>

#include "core/engine/recorder_context.h"
#include "plat/base/ticks.h"

namespace {
constexpr int64_t k64Ms = 640000;  // in 100-ns units
constexpr int32_t kStretchBytes = 256;
}  // namespace

CDumpAudio::CDumpAudio(PcmCallback callback, void* user, uint16_t channels, uint16_t bits,
                       uint32_t rate, TickClock clock)
    : callback_(callback), channels_(channels), bits_(bits), rate_(rate), user_(user),
      clock_(clock ? clock : &plat::GetTickCount) {}

int CDumpAudio::SetFormat(uint16_t channels, uint16_t bits, uint32_t rate) {
  std::lock_guard lock(receiveLock_);
  channels_ = channels;
  bits_ = bits;
  rate_ = rate;
  lastTick_ = 0;
  lastLength_ = 0;
  drift_ = 0;
  stretching_ = 0;
  ring_.clear();
  ring_.shrink_to_fit();
  readPos_ = writePos_ = 0;
  resampler_.Reset();
  TheRecorderGlobals().tickTimedAudio = 0;
  TheRecorderGlobals().driftCorrectionEnabled = 1;
  return 1;
}

CaptureResult CDumpAudio::CheckMediaType(const MediaType* type) const {
  if (!type) return CaptureResult::Pointer;
  if (type->formatType != FormatType::WaveFormatEx) return CaptureResult::InvalidArg;
  WaveFormatEx w;
  if (!type->FormatAs(w)) return CaptureResult::Fail;
  if (type->major != MajorType::Audio || type->subtype != kSubtypePcm) return CaptureResult::InvalidArg;
  if (channels_ == 0 || bits_ == 0) return CaptureResult::Ok;
  if (rate_ != 0 && (w.nChannels != channels_ || w.nSamplesPerSec != rate_ || w.wBitsPerSample != bits_))
    return CaptureResult::InvalidArg;
  return CaptureResult::Ok;
}

CaptureResult CDumpAudio::Receive(const MediaSample& sample) {
  std::lock_guard lock(receiveLock_);
  if (!sample.data) return CaptureResult::Pointer;
  const int64_t start = sample.hasTime ? sample.start : 0;
  const int64_t stop = sample.hasTime ? sample.stop : 0;
  if (stop - start != k64Ms) {
    TheRecorderGlobals().tickTimedAudio = 1;
    TheRecorderGlobals().driftCorrectionEnabled = 0;
  }
  Render(sample.data, sample.length);
  return CaptureResult::Ok;
}

int32_t CDumpAudio::RingAvailable() const {
  int32_t a = writePos_ - readPos_;
  if (a < 0) a += static_cast<int32_t>(ring_.size());
  return a;
}

void CDumpAudio::RingWrite(const uint8_t* data, int32_t n) {
  // The ring holds four blocks of the first length; a longer block grows it
  // (keeping what is unread) instead of overrunning it.
  const int32_t available = RingAvailable();
  if (available + n >= static_cast<int32_t>(ring_.size())) {
    std::vector<uint8_t> bigger(static_cast<size_t>(4) * (available + n));
    for (int32_t k = 0; k < available; ++k) bigger[k] = ring_[(readPos_ + k) % ring_.size()];
    ring_.swap(bigger);
    readPos_ = 0;
    writePos_ = available;
  }
  const int32_t size = static_cast<int32_t>(ring_.size());
  const int32_t first = std::min(n, size - writePos_);
  std::memcpy(ring_.data() + writePos_, data, first);
  std::memcpy(ring_.data(), data + first, n - first);
  writePos_ = (writePos_ + n) % size;
}

void CDumpAudio::Render(const uint8_t* pcm, int32_t length) {
  if (!callback_ || length <= 0 || !pcm) return;
  if (!TheRecorderGlobals().tickTimedAudio) {
    callback_(pcm, length, user_);
    return;
  }
  if (ring_.empty()) {
    ring_.assign(static_cast<size_t>(4) * length, 0);
    readPos_ = writePos_ = 0;
  }
  const uint32_t now = clock_();
  if (lastTick_ != 0) {
    // 64-bit: a gap of a few seconds would overflow 32 bits.
    const uint64_t due = uint64_t{now - lastTick_} * bits_ * channels_ * rate_ / 8 / 1000;
    drift_ += static_cast<int32_t>(static_cast<int64_t>(due) - lastLength_);
  }
  lastTick_ = now;
  lastLength_ = length;
  if (std::abs(drift_) > 8192) stretching_ = 1;

  // Only mono 16-bit blocks (the format the library asks for) are stretched.
  const bool canStretch = channels_ == 1 && bits_ == 16 && length / 2 >= kResampleHistory;
  int32_t target = length;
  if (stretching_ && canStretch && drift_ > 0) {
    target = length + kStretchBytes;
    drift_ -= kStretchBytes;
  } else if (stretching_ && canStretch && drift_ < 0 && length > kStretchBytes) {
    target = length - kStretchBytes;
    drift_ += kStretchBytes;
  }
  if (target != length) {
    // Whole samples are stretched; the odd byte of an odd block follows them.
    const int32_t odd = length & 1;
    std::vector<int16_t> in(length / 2);
    std::memcpy(in.data(), pcm, in.size() * 2);
    stretched_.resize((target - odd) / 2);
    resampler_.Resample(in.data(), static_cast<int>(in.size()), stretched_.data(),
                        static_cast<int>(stretched_.size()));
    RingWrite(reinterpret_cast<const uint8_t*>(stretched_.data()), target - odd);
    if (odd) RingWrite(pcm + length - 1, 1);
  } else {
    RingWrite(pcm, length);
  }
  if (std::abs(drift_) < 4096) stretching_ = 0;

  int32_t available = RingAvailable();
  const int32_t size = static_cast<int32_t>(ring_.size());
  while (available >= length) {
    if (readPos_ + length <= size) {
      callback_(ring_.data() + readPos_, length, user_);
    } else {
      // A block that wraps is handed out whole from a copy.
      scratch_.resize(length);
      const int32_t first = size - readPos_;
      std::memcpy(scratch_.data(), ring_.data() + readPos_, first);
      std::memcpy(scratch_.data() + first, ring_.data(), length - first);
      callback_(scratch_.data(), length, user_);
    }
    readPos_ = (readPos_ + length) % size;
    available -= length;
  }
}
