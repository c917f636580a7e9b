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
  if (lib_.Bind("InitOpusDecoder2", init_) != plat::BindStatus::Ok ||
      lib_.Bind("OpusDecode2", decode_) != plat::BindStatus::Ok ||
      lib_.Bind("GetDecErrorCode2", error_) != plat::BindStatus::Ok ||
      lib_.Bind("DestroyOpusDecoder2", destroy_) != plat::BindStatus::Ok) {
    LogMessage("%s: a decoder entry is missing", name.c_str());
    Destroy();
    return false;
  }
  if (init_(channels, sampleRate, 16, bitsPerSecond, &handle_) < 0 || !handle_) {
    LogMessage("InitOpusDecoder2 failed");
    handle_ = nullptr;
    Destroy();
    return false;
  }
  return true;
}

int32_t AudioDecoder::Decode(const uint8_t* packet, int32_t length, int16_t* pcm) {
  if (!handle_ || !packet || length < 0) return -1;
  const int32_t n = decode_(packet, length, pcm, handle_);
  if (n != zqaudio::kBlockBytes) {
    LogMessage("OpusDecode2 gave %d (error %d)", n, error_ ? error_(handle_) : 0);
    return -1;
  }
  return n;
}

void AudioDecoder::Destroy() {
  if (handle_ && destroy_) destroy_(handle_);
  handle_ = nullptr;
  init_ = nullptr;
  decode_ = nullptr;
  error_ = nullptr;
  destroy_ = nullptr;
  lib_.Unload();
}

}  // namespace advedit
