#include "vorbis_coder.h"

#include <cstring>
#include <mutex>
#include <string>

#include "core/core_trace.h"
#include "core/engine/recorder_context.h"
#include "core/format/media_format.h"
#include "core/writer/stream_buffer.h"

namespace {

std::mutex g_nameLock;
std::string g_libraryName = zqaudio::kLibraryName;

std::string LibraryName() {
  std::lock_guard lock(g_nameLock);
  return g_libraryName;
}

int32_t BitsPerSecond(int32_t kbps) {
  switch (kbps) {
    case 32: case 48: case 64: case 96: return kbps * 1000;
    default: return kbps;
  }
}

void WriteHead(uint8_t* rec, uint32_t length, uint32_t timeMs) {
  rec[0] = AUDIO;
  std::memcpy(rec + 1, &length, 4);
  std::memcpy(rec + 5, &timeMs, 4);
}

}  // namespace

void VorbisCOder::SetLibraryName(const char* name) {
  std::lock_guard lock(g_nameLock);
  g_libraryName = name && *name ? name : zqaudio::kLibraryName;
}

bool VorbisCOder::Init(int32_t sampleRate, int32_t kbps, int32_t channels, CSyncBuffer*) {
  Destroy();
  status_ = lib_.Load(LibraryName());
  if (status_ == plat::BindStatus::Ok) status_ = entries_.Bind(lib_);
  if (status_ != plat::BindStatus::Ok) {
    TraceMessage("VorbisCOder: %s %s", LibraryName().c_str(),
                 status_ == plat::BindStatus::Missing ? "missing" : "entry error");
    lib_.Unload();
    return false;
  }
  if (entries_.init(channels, sampleRate, 16, BitsPerSecond(kbps), 10, 64) < 0) {
    TraceMessage("VorbisCOder: InitOpusEncoder failed");
    lib_.Unload();
    return false;
  }
  encoderMade_ = true;
  m_aStream = std::make_unique<CRecordStreamBuffer>(streamcap::kAudioRecords);
  if (!m_aStream->InitInstance()) {
    TraceMessage("m_aStream->InitInstance() failed!");
    faults_.Note(ENCODER_INIT_FAILED);
    Destroy();
    return false;
  }
  return true;
}

int VorbisCOder::Encode(CSyncBuffer& pcmRing, uint32_t& timeMs, CSyncBuffer* systemRing) {
  if (!encoderMade_ || !m_aStream) return 0;
  int count = 0;
  for (;;) {
    uint8_t* block = nullptr;
    if (pcmRing.GetBlock(&block) != zqaudio::kBlockBytes || !block) break;
    if (systemRing) {
      uint8_t* sys = nullptr;
      if (systemRing->GetBlock(&sys) != zqaudio::kBlockBytes || !sys) break;
      for (int i = 0; i < zqaudio::kBlockSamples; ++i) {
        int16_t a, b;
        std::memcpy(&a, block + 2 * i, 2);
        std::memcpy(&b, sys + 2 * i, 2);
        int32_t s = int32_t{a} + b;
        s = s > 32767 ? 32767 : (s < -32768 ? -32768 : s);
        const auto v = static_cast<int16_t>(s);
        std::memcpy(block + 2 * i, &v, 2);
      }
      systemRing->ReleaseBlock(sys);
    }
    int16_t pcm[zqaudio::kBlockSamples];
    std::memcpy(pcm, block, sizeof pcm);
    int32_t n = entries_.encode(pcm, m_abuf + 9, zqaudio::kBlockBytes);
    if (n < 1) {
      TraceMessage("VorbisCOder Encode error!");
      faults_.Note(ENCODER_SOUND_ENCODE);
      // The clock goes on: the block becomes a gap that decoders conceal.
      std::memcpy(m_abuf + 9, zqaudio::kGapPacket, sizeof zqaudio::kGapPacket);
      n = sizeof zqaudio::kGapPacket;
    }
    const uint32_t length = static_cast<uint32_t>(n) + 9;
    WriteHead(m_abuf, length, timeMs);
    timeMs += 64;
    if (m_aStream->Write(m_abuf, length) == 0) {
      TraceMessage("m_aStream->Write(m_abuf, encLen) == 0");
      faults_.Note(ENCODER_SOUND_ENCODE);
    }
    pcmRing.ReleaseBlock(block);
    ++count;
  }
  return count;
}

void VorbisCOder::Destroy() {
  if (encoderMade_ && entries_.destroy) entries_.destroy();
  encoderMade_ = false;
  entries_ = {};
  m_aStream.reset();
  lib_.Unload();
}
