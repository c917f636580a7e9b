#include "core/engine/recorder_context.h"

#include <cstring>
#include <memory>

#include "core/audio/system_sound.h"
#include "core/core_trace.h"
#include "core/writer/file_store.h"

RecorderCodecBlock DefaultCodecBlock() {
  RecorderCodecBlock c{};
  std::memcpy(c.audioCodec, "Opus", 4);
  c.audioKbps = 32;
  c.sampleRate = zq::kSampleRate;
  c.channels = 1;
  c.msPerAudioRecord = zq::kAudioRecordMs;
  c.pcmBytesPerAudioRecord = zq::kPcmBytesPerAudioRecord;
  std::memcpy(c.cameraCodec, "XViD", 4);
  c.cameraKbps = 96;
  c.cameraWidth = 0;
  c.cameraHeight = 0;
  c.cameraFps = zq::kCameraFps;
  c.cameraPreview = 0;
  return c;
}

WriterPart::WriterPart() = default;
WriterPart::~WriterPart() = default;
SoundPart::SoundPart() = default;
SoundPart::~SoundPart() = default;
RecorderContext::RecorderContext() = default;
RecorderContext::~RecorderContext() = default;

namespace {
RecorderContext* g_context = new RecorderContext;  // lives as long as the process
RecorderGlobals g_globals;
}  // namespace

RecorderContext& TheRecorder() { return *g_context; }
RecorderGlobals& TheRecorderGlobals() { return g_globals; }

void ResetRecorderContext() {
  std::destroy_at(g_context);
  std::construct_at(g_context);
}

void SetErrorCode(int code) {
  TraceMessage("SetErrorCode(%d)", code);
  int old = g_globals.recorderErrorCode.load(std::memory_order_acquire);
  do {
    if (old == ENCODER_FILE_ERROR && code != 0) return;
  } while (!g_globals.recorderErrorCode.compare_exchange_weak(old, code, std::memory_order_acq_rel));
}

void FaultSlot::Note(int code) {
  int old = code_.load(std::memory_order_acquire);
  do {
    if (old == ENCODER_FILE_ERROR) return;
  } while (!code_.compare_exchange_weak(old, code, std::memory_order_acq_rel));
}

void RaisePartFaults(RecorderContext& ctx) {
  // The file's first: its failure outranks the others.
  for (FaultSlot* slot : {&ctx.writer.fault, &ctx.sound.fault, &ctx.camera.fault, &ctx.screen.fault})
    if (const int code = slot->Take()) SetErrorCode(code);
}

int RecorderErrorCode() { return g_globals.recorderErrorCode.load(std::memory_order_acquire); }
