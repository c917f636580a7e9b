#include "convert/sound_decoder.h"

#include <algorithm>
#include <cstring>

#include "core/format/component_message.h"

namespace convert {

bool SoundDecoder::Load() {
  if (audio_.lib.IsLoaded() || audio_.Load()) return true;
  zqcore::ShowComponentMessage(kZqAudioMissingText);
  return false;
}

bool SoundDecoder::Open(int channels, int sampleRate, int bitrate) {
  if (!audio_.initDec) return false;
  if (handle_) audio_.destroyDec(handle_);
  handle_ = nullptr;
  return audio_.initDec(channels, sampleRate, 16, bitrate, &handle_) == 0 && handle_;
}

int SoundDecoder::Decode(const uint8_t* packet, size_t length) {
  if (!handle_ || length > INT32_MAX) return -1;
  return audio_.decode(packet, static_cast<int32_t>(length), pcm_.data(), handle_);
}

void SoundDecoder::Close() {
  if (handle_) audio_.destroyDec(handle_);
  handle_ = nullptr;
  audio_.lib.Unload();
  audio_ = {};
}

namespace {
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
}  // namespace

WavFile::~WavFile() {
  if (f_) std::fclose(f_);
}

bool WavFile::Create(const std::string& path, int channels, int rate) {
  f_ = std::fopen(path.c_str(), "w+b");
  if (!f_) return false;
  uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, static_cast<uint16_t>(channels));
  Put32(h + 24, static_cast<uint32_t>(rate));
  Put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
  Put16(h + 32, static_cast<uint16_t>(channels * 2));
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  const bool ok = Append(h, sizeof h);
  data_ = 0;  // counts the sound only
  return ok;
}

bool WavFile::Append(const void* data, size_t n) {
  if (!f_ || std::fwrite(data, 1, n, f_) != n) ok_ = false;
  data_ += n;
  return ok_;
}

bool WavFile::Finish() {
  if (!f_) return false;
  // A RIFF length cannot pass 4 GiB; such a sound is cut there by players.
  const uint64_t total = data_ + 44;
  uint8_t v[4];
  Put32(v, static_cast<uint32_t>(std::min<uint64_t>(total - 8, UINT32_MAX)));
  ok_ = ok_ && std::fseek(f_, 4, SEEK_SET) == 0 && std::fwrite(v, 1, 4, f_) == 4;
  Put32(v, static_cast<uint32_t>(std::min<uint64_t>(data_, UINT32_MAX)));
  ok_ = ok_ && std::fseek(f_, 40, SEEK_SET) == 0 && std::fwrite(v, 1, 4, f_) == 4;
  ok_ = std::fclose(f_) == 0 && ok_;
  f_ = nullptr;
  return ok_;
}

}  // namespace convert
