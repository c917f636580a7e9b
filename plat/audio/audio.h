#pragma once
// Sound capture devices and their mixer controls, over PulseAudio: a source
// is a microphone, the monitor of a sink is the system sound, source volume
// and mute are the mixer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::audio {

struct SourceInfo {
  std::string name;         // the server's name, used to open it
  std::string description;  // what the user sees and chooses by
  bool monitor = false;     // the monitor of a sink (the system sound)
  uint16_t channels = 0;    // the source's own sample format
  uint32_t rate = 0;
};

// Capture sources in the server's order; false when no server answers.
bool ListSources(std::vector<SourceInfo>& out, bool includeMonitors = false);
// The source whose description is exactly `description` (case matters).
bool FindSourceByDescription(const std::string& description, SourceInfo& out);
// The default source, and the monitor source of the default sink.
bool DefaultSource(std::string& name);
bool DefaultSinkMonitor(std::string& name);

// Volume of a source in the server's units: 0 .. kVolumeNorm (100 %), the
// mean over its channels.
inline constexpr uint32_t kVolumeNorm = 0x10000;
bool GetSourceVolume(const std::string& name, uint32_t& volume);
bool SetSourceVolume(const std::string& name, uint32_t volume);
bool GetSourceMute(const std::string& name, bool& muted);
bool SetSourceMute(const std::string& name, bool muted);

struct Format {
  uint16_t channels = 1;
  uint16_t bits = 16;  // 16 (signed) or 8 (unsigned)
  uint32_t rate = 32000;
  uint32_t BytesPerSecond() const { return uint32_t{channels} * bits / 8 * rate; }
};

struct CapturedBlock {
  const uint8_t* data = nullptr;
  uint32_t bytes = 0;
  // Capture time of the block's first and one-past-last sample, in 100-ns
  // units from the start of the stream; a block of 64 ms spans 640,000.
  int64_t startTime = 0;
  int64_t stopTime = 0;
  uint32_t tick = 0;  // plat::GetTickCount() when the block was handed out
};

// One capture stream from one source.  Blocks of exactly blockBytes reach the
// callback on the stream's own thread; gaps the server reports are filled
// with silence so that the capture time keeps pace with the sound.  The
// stream stays on its source: when that goes, the stream is lost.
class CaptureStream {
 public:
  using Callback = std::function<void(const CapturedBlock&)>;

  // Opens the source by its server name; null with a reason in *error.
  static std::unique_ptr<CaptureStream> Open(const std::string& sourceName, const Format& format,
                                             uint32_t blockBytes, Callback callback,
                                             std::string* error = nullptr);
  virtual ~CaptureStream() = default;

  // Start and Stop are called from one controlling thread, never from the
  // callback.  Stop returns when no callback runs any more.
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  virtual const Format& format() const = 0;
  virtual const std::string& sourceName() const = 0;
  // True once the stream has ended for good after Start: the server went
  // away, the source was removed or a read failed.  No block comes any more;
  // Stop is still safe.  Any thread.
  virtual bool Lost() const = 0;
};

// One playback stream into a sink.  Write queues sound (waiting while the
// server's buffer is full), Drain waits until all of it has been played.
// One controlling thread; PlayedBytes may also be asked from another.
class PlaybackStream {
 public:
  // sinkName "" is the default sink; null with a reason in *error.
  static std::unique_ptr<PlaybackStream> Open(const std::string& sinkName, const Format& format,
                                              std::string* error = nullptr);
  virtual ~PlaybackStream() = default;

  virtual bool Write(const uint8_t* data, uint32_t bytes) = 0;
  virtual bool Drain() = 0;
  // Makes a Write or Drain that waits, and every later one, return false
  // at once.  Any thread.
  virtual void Cancel() = 0;
  // Bytes the sink has played so far; -1 when the server does not say.
  virtual int64_t PlayedBytes() = 0;
  // Bytes a Write takes now without waiting.
  virtual size_t Writable() = 0;
  // Stops (and restarts) the sink playing; the position stands while paused.
  virtual bool Pause(bool paused) = 0;
  virtual const Format& format() const = 0;
};

}  // namespace plat::audio
