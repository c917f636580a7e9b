#include "audio_resample.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int32_t kOutputBufferBytes = 500000;
// Formats a device may announce: a second of them stays a few megabytes.
constexpr uint16_t kMaxInputChannels = 8;
constexpr uint32_t kMaxInputRate = 384000;
}

CAudioResample::CAudioResample(uint16_t targetChannels, uint16_t targetBits, uint32_t targetRate)
    : targetChannels_(targetChannels), targetBits_(targetBits), targetRate_(targetRate) {}

CaptureResult CAudioResample::CheckInputType(const MediaType& t) const {
  if (t.major != MajorType::Audio) return CaptureResult::Fail;
  if (t.formatType != FormatType::WaveFormatEx) return CaptureResult::TypeNotAccepted;
  WaveFormatEx w;
  if (!t.FormatAs(w)) return CaptureResult::TypeNotAccepted;
  if (w.wFormatTag == kWaveFormatPcm && (w.wBitsPerSample == 8 || w.wBitsPerSample == 16) &&
      w.nChannels >= 1 && w.nChannels <= kMaxInputChannels && w.nSamplesPerSec >= kResampleHistory &&
      w.nSamplesPerSec <= kMaxInputRate)
    return CaptureResult::Ok;
  return CaptureResult::TypeNotAccepted;
}

CaptureResult CAudioResample::CheckOutputType(const MediaType& t) const {
  if (t.major != MajorType::Audio) return CaptureResult::Fail;
  WaveFormatEx w;
  if (t.formatType == FormatType::WaveFormatEx && t.FormatAs(w) && w.nChannels == targetChannels_ &&
      w.wBitsPerSample == targetBits_ && w.nSamplesPerSec == targetRate_)
    return CaptureResult::Ok;
  return CaptureResult::TypeNotAccepted;
}

CaptureResult CAudioResample::CheckTransform(const MediaType* input, const MediaType* output) const {
  if (input) {
    const CaptureResult r = CheckInputType(*input);
    if (r != CaptureResult::Ok) return r;
  }
  if (output) {
    const CaptureResult r = CheckOutputType(*output);
    if (r != CaptureResult::Ok) return r;
  }
  return CaptureResult::Ok;
}

CaptureResult CAudioResample::GetMediaType(int position, const MediaType* input, MediaType* out) const {
  if (!input) return CaptureResult::Unexpected;
  if (!out) return CaptureResult::Pointer;
  if (position < 0) return CaptureResult::InvalidArg;
  if (position > 1) return CaptureResult::NoMoreItems;
  *out = *input;
  const MediaType pcm = PcmMediaType(targetChannels_, targetBits_, targetRate_);
  out->formatType = pcm.formatType;
  out->subtype = pcm.subtype;
  out->format = pcm.format;
  return CaptureResult::Ok;
}

CaptureResult CAudioResample::DecideBufferSize(bool inputConnected, const AllocatorFn& setProperties) const {
  if (!inputConnected) return CaptureResult::Unexpected;
  int32_t buffers = 1, size = kOutputBufferBytes;
  if (!setProperties || !setProperties(buffers, size)) return CaptureResult::Fail;
  if (buffers < 1 || size < kOutputBufferBytes) return CaptureResult::Fail;
  return CaptureResult::Ok;
}

void CAudioResample::SetInput(uint16_t channels, uint16_t bits, uint32_t rate) {
  inChannels_ = channels;
  inBits_ = bits;
  inRate_ = rate;
  secondBytes_ = static_cast<int32_t>(uint32_t{channels} * bits * rate / 8);
  buffer_.assign(static_cast<size_t>(2) * secondBytes_, 0);
  buffered_ = 0;
  resampler_.Reset();
}

CaptureResult CAudioResample::SetInputType(const MediaType& type) {
  WaveFormatEx w;
  if (CheckInputType(type) != CaptureResult::Ok || !type.FormatAs(w)) return CaptureResult::TypeNotAccepted;
  SetInput(w.nChannels, w.wBitsPerSample, w.nSamplesPerSec);
  return CaptureResult::Ok;
}

void CAudioResample::ConvertSecond(OutputSample* out) {
  // One second of input to mono 16-bit: 8-bit samples widened, channels
  // averaged (toward zero, as two channels always were).
  const uint32_t frames = inRate_;
  const uint32_t bytesPerSample = inBits_ / 8;
  mono_.resize(frames);
  const uint8_t* p = buffer_.data();
  for (uint32_t f = 0; f < frames; ++f) {
    int32_t sum = 0;
    for (uint16_t c = 0; c < inChannels_; ++c) {
      const uint8_t* s = p + (size_t{f} * inChannels_ + c) * bytesPerSample;
      int32_t v;
      if (inBits_ == 8) {
        v = (int32_t{*s} - 128) * 256;
      } else {
        int16_t x;
        std::memcpy(&x, s, 2);
        v = x;
      }
      sum += v;
    }
    mono_[f] = static_cast<int16_t>(sum / inChannels_);
  }
  resampled_.resize(targetRate_);
  resampler_.Resample(mono_.data(), static_cast<int>(frames), resampled_.data(),
                      static_cast<int>(targetRate_));
  const size_t at = out->data.size();
  const uint32_t outBytesPerSample = targetBits_ == 8 ? 1 : 2;
  out->data.resize(at + size_t{targetRate_} * targetChannels_ * outBytesPerSample);
  uint8_t* o = out->data.data() + at;
  for (uint32_t n = 0; n < targetRate_; ++n) {
    for (uint16_t c = 0; c < targetChannels_; ++c) {
      if (outBytesPerSample == 1) {
        *o++ = static_cast<uint8_t>((resampled_[n] >> 8) + 128);
      } else {
        std::memcpy(o, &resampled_[n], 2);
        o += 2;
      }
    }
  }
}

CaptureResult CAudioResample::Transform(const MediaSample& in, OutputSample* out) {
  if (!out) return CaptureResult::Pointer;
  if (in.mediaType) {
    WaveFormatEx w;
    if (in.mediaType->formatType == FormatType::WaveFormatEx && in.mediaType->FormatAs(w) &&
        (w.nChannels != inChannels_ || w.nSamplesPerSec != inRate_ || w.wBitsPerSample != inBits_)) {
      if (CheckInputType(*in.mediaType) != CaptureResult::Ok) return CaptureResult::TypeNotAccepted;
      SetInput(w.nChannels, w.wBitsPerSample, w.nSamplesPerSec);
    }
  }
  if (secondBytes_ <= 0) return CaptureResult::Unexpected;
  out->data.clear();
  // Input is taken in pieces that fit the two-second buffer, so a sample of
  // any length is collected without overrunning it.
  const uint8_t* src = in.data;
  int32_t left = in.data ? in.length : 0;
  while (left > 0) {
    const int32_t take = std::min(left, static_cast<int32_t>(buffer_.size()) - buffered_);
    std::memcpy(buffer_.data() + buffered_, src, take);
    buffered_ += take;
    src += take;
    left -= take;
    while (buffered_ >= secondBytes_) {
      ConvertSecond(out);
      buffered_ -= secondBytes_;
      std::memmove(buffer_.data(), buffer_.data() + secondBytes_, buffered_);
    }
  }
  if (out->data.empty()) return CaptureResult::False;
  out->hasTime = in.hasTime;
  out->start = in.start;
  out->stop = in.stop;
  out->hasMediaTime = in.hasMediaTime;
  out->mediaStart = in.mediaStart;
  out->mediaStop = in.mediaStop;
  out->syncPoint = in.syncPoint;
  out->preroll = in.preroll;
  out->discontinuity = in.discontinuity;
  return CaptureResult::Ok;
}
