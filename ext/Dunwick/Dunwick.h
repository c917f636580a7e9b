#pragma once
// Entry points of libDunwick.so, the system-sound recorder: it captures what
// the computer plays (the monitor of the default output) as 16-bit mono PCM
// and hands it to a sink on its own thread.
#include <cstdint>

extern "C" {

// (PCM, byte count, context) on the component's thread; returns 0.
typedef int (*DunwickSink)(const uint8_t* pcm, int32_t bytes, void* context);

// The object's operations, in this slot order.
class IDunwick {
 public:
  virtual int32_t Start() = 0;
  virtual int32_t Stop() = 0;
  virtual int32_t SetSink(DunwickSink sink, void* context) = 0;

 protected:
  ~IDunwick() = default;  // released with ReleaseDunwick only
};

typedef IDunwick* (*CreateDunwickFn)(int32_t sampleRate);
typedef void (*ReleaseDunwickFn)(IDunwick* object);
// Above 0 when the sound the computer plays can be recorded here.
typedef int32_t (*CanRecordSystemAudioFn)();
}

namespace dunwick {
inline constexpr char kLibraryName[] = "libDunwick.so";
}
