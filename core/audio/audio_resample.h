#pragma once
// Sits between a sound device and CDumpAudio when the device cannot deliver
// the requested format: collects a second of input and turns it into mono
// 16-bit samples at the requested rate.  8-bit input is widened, and any
// number of channels is mixed down.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/audio/capture_media.h"
#include "core/audio/polyphase_resample.h"

class CAudioResample {
 public:
  CAudioResample(uint16_t targetChannels, uint16_t targetBits, uint32_t targetRate);

  CaptureResult CheckInputType(const MediaType& type) const;
  CaptureResult CheckOutputType(const MediaType& type) const;
  CaptureResult CheckTransform(const MediaType* input, const MediaType* output) const;
  // input null: the input pin is not connected.
  CaptureResult GetMediaType(int position, const MediaType* input, MediaType* out) const;
  // setProperties asks the allocator for (buffers, size) and answers what it
  // granted in the same variables; false when it refused.
  using AllocatorFn = std::function<bool(int32_t& buffers, int32_t& size)>;
  CaptureResult DecideBufferSize(bool inputConnected, const AllocatorFn& setProperties) const;
  // For the input pin: the connected format.
  CaptureResult SetInputType(const MediaType& type);
  // Appends converted seconds to out->data; False until a whole second of
  // input is collected.  Streaming thread.
  CaptureResult Transform(const MediaSample& in, OutputSample* out);
  // The capture graph starts a recording: collected input is dropped.
  void Reset() { buffered_ = 0; }

  int32_t secondBytes() const { return secondBytes_; }
  int32_t buffered() const { return buffered_; }

 private:
  void SetInput(uint16_t channels, uint16_t bits, uint32_t rate);
  void ConvertSecond(OutputSample* out);

  uint16_t targetChannels_, targetBits_;
  uint32_t targetRate_;
  uint16_t inChannels_ = 0, inBits_ = 0;
  uint32_t inRate_ = 0;
  int32_t secondBytes_ = 0;
  std::vector<uint8_t> buffer_;
  int32_t buffered_ = 0;
  std::vector<int16_t> mono_, resampled_;
  PolyphaseResampler resampler_;
};
