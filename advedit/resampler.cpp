#include "advedit/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "advedit/real_fft.h"

namespace advedit {
namespace {

struct Profile {
  double attenuation, transition;
  int32_t length;
};
constexpr Profile kProfiles[5] = {
    {96, 8000, 1024}, {120, 100, 16384}, {170, 100, 16384}, {170, 100, 65536}, {200, 50, 262144}};

int32_t Gcd(int32_t a, int32_t b) {
  while (b != 0) {
    const int32_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

int32_t OversamplingFactor(int32_t q) {
  if (q == 1) return 1;
  if (q % 2 == 0) return 2;
  return 3;
}

bool WidthSupported(int32_t isFloat, int32_t bits) {
  if (isFloat) return bits == 32 || bits == 64;
  return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

int32_t NextPow2(int32_t v) {
  int32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Writes the taps of a K-tap polyphase filter into R rows of C columns.
template <typename Tap>
void FillPolyphase(std::vector<double>& table, int32_t K, int32_t R, int32_t C, Tap tap) {
  table.assign(static_cast<size_t>(R) * C, 0.0);
  for (int32_t i = -(K / 2); i <= K / 2; ++i) {
    const int32_t at = i + K / 2;
    table[static_cast<size_t>(at % R) * C + at / R] = tap(i);
  }
}

// Shared FFT machinery: the filter spectrum and the transform tables.
struct FftStage {
  int32_t N = 0, B = 0;
  std::vector<double> spectrum;
  std::vector<int> ip;
  std::vector<double> w;

  void Init(int32_t M, double fc, double rate, double scale, double beta) {
    N = 2 * NextPow2(M);
    B = N / 2;
    ip.assign(static_cast<size_t>(std::sqrt(static_cast<double>(N)) + 2), 0);
    w.assign(N / 2, 0.0);
    spectrum.assign(N, 0.0);
    for (int32_t i = -(M / 2); i <= M / 2; ++i)
      spectrum[M / 2 + i] = WindowedSincTap(i, M, fc, rate, beta) * scale * 2.0 / N;
    RealDft(N, 1, spectrum.data(), ip.data(), w.data());
  }

  // y = IDFT(DFT(y) x spectrum), in place.
  void Filter(double* y) {
    RealDft(N, 1, y, ip.data(), w.data());
    y[0] *= spectrum[0];
    y[1] *= spectrum[1];
    for (int32_t k = 2; k < N; k += 2) {
      const double yr = y[k], yi = y[k + 1];
      const double sr = spectrum[k], si = spectrum[k + 1];
      y[k] = sr * yr - si * yi;
      y[k + 1] = si * yr + sr * yi;
    }
    RealDft(N, -1, y, ip.data(), w.data());
  }
};

// Least filter length of the profile whose transition width is below DF.
void ChooseLength(int32_t L, double D, double fo, double DF, int32_t* M, double* width) {
  for (int64_t m = 1;; m *= 2) {
    int64_t len = L * m;
    if (len % 2 == 0) --len;
    *M = static_cast<int32_t>(len);
    *width = D * fo / (len - 1);
    if (*width < DF || len > (1 << 26)) return;
  }
}

class CUpsampler final : public CResampler {
 public:
  explicit CUpsampler(const ResampleParams& p) : CResampler(p) {
    const int32_t s = sourceRate_, d = destRate_;
    g_ = Gcd(s, d);
    osf_ = OversamplingFactor(s / g_);
    fl_ = static_cast<int64_t>(s / g_) * d;
    fo_ = d * osf_;
    const double beta = KaiserBeta(attenuation_);
    const double D = KaiserLengthFactor(attenuation_);

    const int32_t u = fo_ / 2 - s / 2;
    const double fcP = s / 2 + u / 2.0;
    K_ = static_cast<int32_t>(static_cast<double>(fl_) / u * D + 1);
    if (K_ % 2 == 0) ++K_;
    R_ = static_cast<int32_t>(fl_ / s);
    C_ = K_ / R_ + 1;
    FillPolyphase(table_, K_, R_, C_, [&](int32_t i) {
      return WindowedSincTap(i, K_, fcP, static_cast<double>(fl_), beta) * static_cast<double>(fl_) / s;
    });
    const int32_t flFo = static_cast<int32_t>(fl_ / fo_);
    const int32_t phases = R_ * osf_;
    order_.resize(phases);
    step_.resize(phases);
    for (int32_t k = 0; k < phases; ++k) {
      int32_t o = R_ - static_cast<int32_t>((static_cast<int64_t>(k) * flFo) % R_);
      if (o == R_) o = 0;
      order_[k] = o;
      step_[k] = o < flFo ? 1 : 0;
    }

    int32_t M;
    double width;
    ChooseLength(baseLength_, D, fo_, transition_, &M, &width);
    const double fcF = s / 2;
    fft_.Init(M, fcF, fo_, 1.0, beta);
    const int32_t B = fft_.B;

    const int32_t delay = static_cast<int32_t>((M * 0.5) / (static_cast<double>(fo_) / d));
    delayCounter_ = delay * channels_;
    design_ = {g_, osf_, K_, R_, C_, M, fft_.N, fcP, fcF, delay};

    inFrames_.assign(static_cast<size_t>(B + C_) * channels_, 0.0);
    outFrames_.assign(static_cast<size_t>(B / osf_ + 1) * channels_, 0.0);
    tails_.assign(channels_, std::vector<double>(B / osf_ + 1, 0.0));
    work_.assign(fft_.N, 0.0);
    inputLen_ = (K_ / 2) / R_ + 1;
  }

  int32_t Process(const uint8_t* data, uint32_t length, int flush) override {
    const int32_t F = inBytes_ * channels_;
    const int32_t B = fft_.B, N = fft_.N;
    const int64_t need64 =
        static_cast<int64_t>(std::floor(static_cast<double>(B) * sourceRate_ / fo_) + C_ + 1.0) - inputLen_;
    const uint32_t need = static_cast<uint32_t>(std::max<int64_t>(need64, 0));
    uint32_t frames;
    if (!flush) {
      if (length < static_cast<uint64_t>(need) * F) return 0;
      frames = need;
    } else {
      frames = std::min<uint32_t>(length / F, need);
    }
    ReadInput(frames, inputLen_, data, inFrames_.data(), need);
    inputLen_ += need;

    const int64_t p0 = ((readPos_ - 1) * sourceRate_ + fl_) / fl_;
    const int32_t phases = R_ * osf_;
    int32_t phase = phase_, offset = offset_, nOut = 0;
    for (int32_t c = 0; c < channels_; ++c) {
      int64_t p = p0;
      phase = phase_;
      double* y = work_.data();
      for (int32_t k = 0; k < B; ++k) {
        const double* row = &table_[static_cast<size_t>(order_[phase]) * C_];
        const double* in = &inFrames_[static_cast<size_t>(p) * channels_ + c];
        double sum = 0.0;
        for (int32_t j = 0; j < C_; ++j) sum += row[j] * in[static_cast<size_t>(j) * channels_];
        y[k] = sum;
        p += step_[phase];
        if (++phase == phases) phase = 0;
      }
      std::fill(y + B, y + N, 0.0);
      fft_.Filter(y);
      std::vector<double>& tail = tails_[c];
      int32_t i = offset_, j = 0;
      for (; i < B; i += osf_, ++j) outFrames_[static_cast<size_t>(j) * channels_ + c] = tail[j] + y[i];
      offset = i - B;
      nOut = j;
      for (int32_t t = 0; i < N; i += osf_, ++t) tail[t] = y[i];
    }
    phase_ = phase;
    offset_ = offset;
    readPos_ += (static_cast<int64_t>(sourceRate_ / g_) * B) / osf_;
    WriteOutput(nOut, outFrames_.data());

    const int64_t ds = (readPos_ - 1) / R_;
    if (ds > 0) {
      const size_t keep = static_cast<size_t>(inputLen_ - ds) * channels_;
      std::memmove(inFrames_.data(), inFrames_.data() + ds * channels_, keep * sizeof(double));
      std::fill(inFrames_.begin() + keep, inFrames_.end(), 0.0);
      inputLen_ -= static_cast<int32_t>(ds);
      readPos_ -= ds * R_;
    }
    return static_cast<int32_t>(frames * F);
  }

 private:
  int32_t g_, osf_, fo_, K_, R_, C_;
  int64_t fl_;
  std::vector<double> table_;
  std::vector<int32_t> order_, step_;
  FftStage fft_;
  std::vector<double> inFrames_, outFrames_, work_;
  std::vector<std::vector<double>> tails_;
  int64_t readPos_ = 0;
  int32_t phase_ = 0, offset_ = 0, inputLen_ = 0;
};

class CDownsampler final : public CResampler {
 public:
  explicit CDownsampler(const ResampleParams& p) : CResampler(p) {
    const int32_t s = sourceRate_, d = destRate_;
    g_ = Gcd(s, d);
    osf_ = OversamplingFactor(d / g_);
    fl_ = static_cast<int64_t>(s / g_) * d;
    fo_ = s * osf_;
    const double beta = KaiserBeta(attenuation_);
    const double D = KaiserLengthFactor(attenuation_);

    int32_t M;
    double width;
    ChooseLength(baseLength_, D, fo_, transition_, &M, &width);
    const double fcF = (d - width) / 2;
    fft_.Init(M, fcF, fo_, static_cast<double>(fo_) / s, beta);
    const int32_t B = fft_.B;

    double fcP = 0;
    if (osf_ != 1) {
      const int32_t ho = fo_ / 2, hs = s / 2;
      fcP = hs + (ho - hs) / 2.0;
      K_ = static_cast<int32_t>(static_cast<double>(fl_) / (ho - hs) * D + 1);
      if (K_ % 2 == 0) ++K_;
      R_ = static_cast<int32_t>(fl_ / fo_);
      C_ = K_ / R_ + 1;
      FillPolyphase(table_, K_, R_, C_, [&](int32_t i) {
        return WindowedSincTap(i, K_, fcP, static_cast<double>(fl_), beta) * static_cast<double>(fl_) / fo_;
      });
      const int32_t flD = static_cast<int32_t>(fl_ / d);
      order_.resize(R_);
      step_.resize(R_);
      for (int32_t k = 0; k < R_; ++k) {
        int32_t o = R_ - static_cast<int32_t>((static_cast<int64_t>(k) * flD) % R_);
        if (o == R_) o = 0;
        order_[k] = o;
      }
      for (int32_t k = 0; k < R_; ++k) {
        step_[k] = (flD - order_[k]) / R_ + 1;
        if (order_[(k + 1) % R_] == 0) --step_[k];
      }
    } else {
      K_ = C_ = R_ = 1;
      order_ = {0};
      step_ = {s / d};
      table_ = {1.0};
    }
    const int32_t delay = static_cast<int32_t>((M * 0.5) / (static_cast<double>(fo_) / d) +
                                               (K_ * 0.5) / (static_cast<double>(fl_) / d));
    delayCounter_ = delay * channels_;
    design_ = {g_, osf_, K_, R_, C_, M, fft_.N, fcP, fcF, delay};

    inFrames_.assign(static_cast<size_t>(B / osf_ + osf_ + 1) * channels_, 0.0);
    outFrames_.assign(static_cast<size_t>(static_cast<double>(s) * B / d + 1) * channels_, 0.0);
    work_.assign(channels_, std::vector<double>(fft_.N, 0.0));
    history_.assign(channels_, std::vector<double>(static_cast<size_t>(C_) + B + 1, 0.0));
  }

  int32_t Process(const uint8_t* data, uint32_t length, int flush) override {
    const int32_t F = inBytes_ * channels_;
    const int32_t B = fft_.B, N = fft_.N;
    const uint32_t need = static_cast<uint32_t>((B - stuffOffset_ - 1) / osf_ + 1);
    uint32_t frames;
    if (!flush) {
      if (length < static_cast<uint64_t>(need) * F) return 0;
      frames = need;
    } else {
      frames = std::min<uint32_t>(length / F, need);
    }
    ReadInput(frames, 0, data, inFrames_.data(), need);

    int32_t offset = stuffOffset_, phase = phase_, nOut = 0;
    for (int32_t c = 0; c < channels_; ++c) {
      double* x = work_[c].data();
      std::fill(x, x + N, 0.0);
      int32_t i = stuffOffset_;
      for (int32_t j = 0; i < B; i += osf_, ++j) x[i] = inFrames_[static_cast<size_t>(j) * channels_ + c];
      offset = i - B;
      std::fill(x + B, x + N, 0.0);
      fft_.Filter(x);
      double* h = history_[c].data();
      for (int32_t k = 0; k < B; ++k) h[C_ + 1 + k] += x[k];
      phase = phase_;
      int64_t bp = (readPos_ + R_ - 1) / R_;
      int32_t n = 0;
      while (bp < B + 1) {
        const double* row = &table_[static_cast<size_t>(order_[phase]) * C_];
        double sum = 0.0;
        for (int32_t j = 0; j < C_; ++j) sum += row[j] * h[bp + j];
        outFrames_[static_cast<size_t>(n) * channels_ + c] = sum;
        bp += step_[phase];
        if (++phase == R_) phase = 0;
        ++n;
      }
      nOut = n;
    }
    stuffOffset_ = offset;
    phase_ = phase;
    readPos_ += static_cast<int64_t>(nOut) * (fl_ / destRate_);
    WriteOutput(nOut, outFrames_.data());

    const int64_t ds = std::min<int64_t>((readPos_ - 1) / R_, B);
    for (int32_t c = 0; c < channels_; ++c) {
      double* h = history_[c].data();
      if (ds > 0) std::memmove(h, h + ds, static_cast<size_t>(C_ + B + 1 - ds) * sizeof(double));
      std::memcpy(h + C_ + 1, work_[c].data() + B, static_cast<size_t>(B) * sizeof(double));
    }
    readPos_ -= ds * R_;
    return static_cast<int32_t>(frames * F);
  }

 private:
  int32_t g_, osf_, fo_, K_ = 1, R_ = 1, C_ = 1;
  int64_t fl_;
  std::vector<double> table_;
  std::vector<int32_t> order_, step_;
  FftStage fft_;
  std::vector<double> inFrames_, outFrames_;
  std::vector<std::vector<double>> work_, history_;
  int64_t readPos_ = 0;
  int32_t stuffOffset_ = 0, phase_ = 0;
};

}  // namespace

uint32_t ResampleByteBuffer::Append(const void* source, uint32_t n) {
  if (data.size() < static_cast<size_t>(length) + n) {
    size_t cap = data.empty() ? 1024 : data.size();
    while (cap < static_cast<size_t>(length) + n) cap *= 2;
    data.resize(cap);
  }
  if (n) std::memcpy(data.data() + length, source, n);
  length += n;
  return length;
}

void ResampleByteBuffer::Consume(uint32_t n) {
  if (n == 0) return;
  if (n >= length) {
    length = 0;
    return;
  }
  std::memmove(data.data(), data.data() + n, length - n);
  length -= n;
}

int32_t IsResampleRatioSupported(int32_t s, int32_t d) {
  if (s <= 0 || d <= 0) return 0;
  if (s == d) return 1;
  const int32_t g = Gcd(s, d);
  const int32_t q = s < d ? s / g : d / g;
  return (q == 1 || q % 2 == 0 || q % 3 == 0) ? 1 : 0;
}

std::unique_ptr<CResampler> ResampleParams::CreateResampler() const {
  if (sourceRate == destRate || !IsResampleRatioSupported(sourceRate, destRate)) return nullptr;
  if (profile < 0 || profile > 4 || channels <= 0 || channels > 64) return nullptr;
  if (!WidthSupported(inputFloat, inputBits) || !WidthSupported(outputFloat, outputBits)) return nullptr;
  try {
    if (sourceRate < destRate) return std::make_unique<CUpsampler>(*this);
    return std::make_unique<CDownsampler>(*this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CResampler::CResampler(const ResampleParams& p)
    : attenuation_(kProfiles[p.profile].attenuation),
      transition_(kProfiles[p.profile].transition),
      baseLength_(kProfiles[p.profile].length),
      channels_(p.channels),
      sourceRate_(p.sourceRate),
      destRate_(p.destRate),
      inputFloat_(p.inputFloat),
      outputFloat_(p.outputFloat),
      inBytes_(p.inputBits / 8),
      outBytes_(p.outputBits / 8) {}

void CResampler::Run(int flush) {
  if (flush) {
    // Nothing past the converted length of the input is kept.
    const int64_t frames = framesIn_ + input.length / static_cast<uint32_t>(inBytes_ * channels_);
    storeLimit_ = (frames * destRate_ + sourceRate_ - 1) / sourceRate_ * static_cast<int64_t>(channels_);
  }
  uint32_t pos = 0;
  while (pos < input.length) {
    const int32_t used = Process(input.bytes() + pos, input.length - pos, flush);
    if (used <= 0) break;
    pos += static_cast<uint32_t>(used);
  }
  input.Consume(pos);
  if (!flush) return;
  // The stream ends: blocks of silence carry the filters' tail out until the
  // converted length of the input is reached.
  const int64_t target = storeLimit_;
  while (valuesStored_ < target) {
    const int64_t before = valuesStored_ + delayCounter_;
    Process(nullptr, 0, 1);
    if (valuesStored_ + delayCounter_ == before) break;  // no progress: give up
  }
}

void CResampler::ReadInput(uint32_t frames, uint32_t startFrame, const uint8_t* data, double* frameArray,
                           uint32_t blockFrames) {
  double* out = frameArray + static_cast<size_t>(startFrame) * channels_;
  const size_t values = static_cast<size_t>(frames) * channels_;
  for (size_t v = 0; v < values; ++v) {
    const uint8_t* b = data + v * inBytes_;
    double x = 0.0;
    if (inputFloat_) {
      if (inBytes_ == 4) {
        float f;
        std::memcpy(&f, b, 4);
        x = f;
      } else {
        std::memcpy(&x, b, 8);
      }
    } else {
      switch (inBytes_) {
        case 1: x = (static_cast<int>(b[0]) - 128) * (1.0 / 127); break;
        case 2: x = static_cast<int16_t>(b[0] | (b[1] << 8)) * (1.0 / 32767); break;
        case 3: {
          int32_t v24 = b[0] | (b[1] << 8) | (b[2] << 16);
          if (v24 & 0x800000) v24 -= 0x1000000;
          x = v24 * (1.0 / 8388607);
          break;
        }
        default: {
          int32_t v32;
          std::memcpy(&v32, b, 4);
          x = v32 * (1.0 / 2147483647);
        }
      }
    }
    out[v] = x;
  }
  if (frames < blockFrames)
    std::fill(out + values, out + static_cast<size_t>(blockFrames) * channels_, 0.0);
  framesIn_ += frames;
}

void CResampler::WriteOutput(uint32_t frames, const double* frameArray) {
  const size_t values = static_cast<size_t>(frames) * channels_;
  uint8_t tmp[8];
  for (size_t v = 0; v < values; ++v) {
    if (delayCounter_ > 0) {
      --delayCounter_;
      continue;
    }
    if (storeLimit_ >= 0 && valuesStored_ >= storeLimit_) return;
    const double x = frameArray[v];
    if (outputFloat_) {
      if (outBytes_ == 4) {
        const float f = static_cast<float>(x);
        std::memcpy(tmp, &f, 4);
      } else {
        std::memcpy(tmp, &x, 8);
      }
    } else {
      static constexpr double kScale[5] = {0, 127.0, 32767.0, 8388607.0, 2147483647.0};
      static constexpr double kLow[5] = {0, -128.0, -32768.0, -8388608.0, -2147483648.0};
      static constexpr double kHigh[5] = {0, 127.0, 32767.0, 8388607.0, 2147483647.0};
      double r = std::nearbyint(x * kScale[outBytes_]);  // ties to even
      r = std::clamp(r, kLow[outBytes_], kHigh[outBytes_]);
      const int64_t iv = static_cast<int64_t>(r);
      if (outBytes_ == 1) {
        tmp[0] = static_cast<uint8_t>(iv + 128);
      } else {
        for (int i = 0; i < outBytes_; ++i) tmp[i] = static_cast<uint8_t>((iv >> (8 * i)) & 0xff);
      }
    }
    output.Append(tmp, static_cast<uint32_t>(outBytes_));
    ++valuesStored_;
  }
}

}  // namespace advedit
