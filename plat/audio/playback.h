#pragma once
// Sound output over PulseAudio: one playback stream to a sink, the stand-in
// of a wave-out device.  Its position (bytes played) is the clock of the
// players that use it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "plat/audio/audio.h"

namespace plat::audio {

// Threads: every method may be called from any one thread at a time; the
// stream's connection runs an event thread of its own.
class PlaybackStream {
 public:
  // Opens a stream to the sink (the default sink when empty) that queues at
  // most queueBytes and starts to play once startBytes are queued (also
  // after an underrun).  Null with a reason in *error.
  static std::unique_ptr<PlaybackStream> Open(const std::string& sinkName, const Format& format,
                                              uint32_t queueBytes, uint32_t startBytes,
                                              std::string* error = nullptr);
  virtual ~PlaybackStream() = default;

  // Bytes the stream takes now without going past its queue.
  virtual size_t Writable() = 0;
  virtual bool Write(const uint8_t* data, size_t n) = 0;
  // Bytes the sink has played since the stream was opened (it stands still
  // while paused and during an underrun); -1 while the server has not told.
  virtual int64_t PlayedBytes() = 0;
  // Bytes written and not played yet.
  virtual int64_t QueuedBytes() = 0;
  virtual bool Pause(bool paused) = 0;
  virtual const Format& format() const = 0;
};

}  // namespace plat::audio
