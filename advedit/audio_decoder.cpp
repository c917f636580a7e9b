#include "advedit/audio_decoder.h"

#include <mutex>

#include "advedit/adv_trace.h"
#include "core/format/component_message.h"

namespace advedit {
namespace {
std::mutex g_nameLock;
std::string g_name = zqaudio::kLibraryName;
}  // namespace

void SetAudioLibraryName(const char* name) {
  std::lock_guard hold(g_nameLock);
  g_name = name && *name ? name : zqaudio::kLibraryName;
}

std::string AudioLibraryName() {
  std::lock_guard hold(g_nameLock);
  return g_name;
}

bool AudioDecoder::Init(int32_t channels, int32_t sampleRate, int32_t bitsPerSecond) {
  Destroy();
  const std::string name = AudioLibraryName();
  if (lib_.Load(name) != plat::BindStatus::Ok) {
    LogMessage("Load %s error!", name.c_str());
    zqcore::ShowComponentMessage(kZqAudioMissingText);
    return false;
  }
  if (entries_.Bind(lib_) != plat::BindStatus::Ok) {
    LogMessage("%s: a decoder entry is missing", name.c_str());
    Destroy();
    return false;
  }
  if (entries_.initDec(channels, sampleRate, 16, bitsPerSecond, &handle_) < 0 || !handle_) {
    LogMessage("InitOpusDecoder2 failed");
    handle_ = nullptr;
    Destroy();
    return false;
  }
  return true;
}

int32_t AudioDecoder::Decode(const uint8_t* packet, int32_t length, int16_t* pcm) {
  if (!handle_ || !packet || length < 0) return -1;
  const int32_t n = entries_.decode(packet, length, pcm, handle_);
  if (n != zqaudio::kBlockBytes) {
    LogMessage("OpusDecode2 gave %d (error %d)", n, entries_.decError ? entries_.decError(handle_) : 0);
    return -1;
  }
  return n;
}

void AudioDecoder::Destroy() {
  if (handle_ && entries_.destroyDec) entries_.destroyDec(handle_);
  handle_ = nullptr;
  entries_ = {};
  lib_.Unload();
}

}  // namespace advedit
