#pragma once
// Streaming sample-rate converter: a two-stage integer-ratio design (short
// polyphase FIR plus a long FFT-convolved low-pass), interleaved channels,
// double precision inside.  Append raw bytes to `input`, Run(0), take the
// bytes in `output`; end with one Run(1).
#include <cstdint>
#include <memory>
#include <vector>

namespace advedit {

struct ResampleByteBuffer {
  std::vector<uint8_t> data;  // size() is the capacity
  uint32_t length = 0;

  uint32_t Append(const void* source, uint32_t n);
  void Consume(uint32_t n);
  const uint8_t* bytes() const { return data.data(); }
};

class CResampler;

// Design values of a converter (for checking and tracing).
struct ResamplerDesign {
  int32_t g = 0, osf = 0, K = 0, R = 0, C = 0, M = 0, N = 0;
  double fcP = 0, fcF = 0;
  int32_t delayFrames = 0;
};


struct ResampleParams {
  int32_t sourceRate = 0;
  int32_t destRate = 32000;
  int32_t inputFloat = 0;
  int32_t outputFloat = 0;
  int32_t inputBits = 16;
  int32_t outputBits = 16;
  int32_t channels = 1;
  int32_t profile = 3;

  // None for equal rates, unsupported ratios or widths, or no memory.
  std::unique_ptr<CResampler> CreateResampler() const;
};

int32_t IsResampleRatioSupported(int32_t sourceRate, int32_t destRate);

class CResampler {
 public:
  virtual ~CResampler() = default;
  // Converts at most one block from data; the bytes consumed.
  virtual int32_t Process(const uint8_t* data, uint32_t length, int flush) = 0;
  // Converts what `input` holds.  With flush the end of the stream: the
  // filters' tail is produced and the output ends at exactly
  // ceil(input frames x destination / source rate) frames.
  void Run(int flush);

  ResampleByteBuffer input;
  ResampleByteBuffer output;

  const ResamplerDesign& design() const { return design_; }

 protected:
  explicit CResampler(const ResampleParams& p);
  void ReadInput(uint32_t frames, uint32_t startFrame, const uint8_t* data, double* frameArray,
                 uint32_t blockFrames);
  void WriteOutput(uint32_t frames, const double* frameArray);

  double attenuation_;
  double transition_;
  int32_t baseLength_;
  int32_t channels_;
  int32_t sourceRate_;
  int32_t destRate_;
  int32_t inputFloat_;
  int32_t outputFloat_;
  int32_t inBytes_;
  int32_t outBytes_;
  int32_t delayCounter_ = 0;
  ResamplerDesign design_;

  int64_t framesIn_ = 0;        // real source frames read
  int64_t valuesStored_ = 0;    // values stored in the output after the delay
  int64_t storeLimit_ = -1;     // values still allowed at the end, -1 = no limit
};

}  // namespace advedit
