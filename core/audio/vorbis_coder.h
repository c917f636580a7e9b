#pragma once
// The sound encoder of a recording (Opus, despite the name): mixes in the
// system sound and turns each 4096-byte block into one AUDIO record through
// the audio component libzqAudio.so, which each instance loads itself.
#include <cstdint>
#include <memory>

#include "core/engine/fault_slot.h"
#include "ext/zqAudio/zqaudio_binding.h"
#include "plat/base/dynlib.h"
#include "plat/base/export.h"

class CSyncBuffer;
class CStreamBuffer;

class BRV_EXPORT VorbisCOder {
 public:
  VorbisCOder() = default;
  ~VorbisCOder() { Destroy(); }
  VorbisCOder(const VorbisCOder&) = delete;
  VorbisCOder& operator=(const VorbisCOder&) = delete;

  // False when the component, one of its functions or the encoder is
  // missing; the coder then encodes nothing.  status tells which.
  bool Init(int32_t sampleRate, int32_t kbps, int32_t channels, CSyncBuffer* pcmRing);
  // Encodes every whole block of pcmRing (and, with a systemRing, only while
  // that ring also has a block); timeMs advances by 64 per block.  Returns
  // the number of blocks encoded.  A block the component refuses becomes a
  // gap and a full record stream loses it: both note error 6 in faults().
  // One thread at a time.
  int Encode(CSyncBuffer& pcmRing, uint32_t& timeMs, CSyncBuffer* systemRing);
  void Destroy();

  // The encoded records (read by the recording loop or the track writer).
  CStreamBuffer* stream() const { return m_aStream.get(); }
  plat::BindStatus status() const { return status_; }
  // What went wrong, for the owner to raise (the grab thread, the track's
  // exports).
  FaultSlot& faults() { return faults_; }

  // The library name used; tests point it at a stand-in.
  static void SetLibraryName(const char* name);

 private:
  plat::DynLib lib_;
  plat::BindStatus status_ = plat::BindStatus::Missing;
  zqaudio::ZqAudioEncoderEntries entries_;
  bool encoderMade_ = false;
  FaultSlot faults_;
  std::unique_ptr<CStreamBuffer> m_aStream;
  uint8_t m_abuf[9 + zqaudio::kBlockBytes] = {};
};
