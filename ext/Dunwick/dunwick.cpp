// The system-sound recorder over the monitor source of PulseAudio's default
// sink.
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "Dunwick.h"
#include "plat/audio/audio.h"
#include "plat/base/export.h"

namespace {

class Dunwick final : public IDunwick {
 public:
  Dunwick(std::string monitor, int32_t rate) : monitor_(std::move(monitor)), rate_(rate) {}
  ~Dunwick() { Stop(); }

  int32_t Start() override {
    std::lock_guard lock(mutex_);
    if (stream_) return 0;
    plat::audio::Format f;
    f.rate = static_cast<uint32_t>(rate_);
    // 64 ms blocks, as the microphone delivers them.
    const uint32_t block = f.BytesPerSecond() * 64 / 1000 / 2 * 2;
    stream_ = plat::audio::CaptureStream::Open(
        monitor_, f, block, [this](const plat::audio::CapturedBlock& b) { Deliver(b); });
    if (!stream_ || !stream_->Start()) {
      stream_.reset();
      return -1;
    }
    return 0;
  }

  int32_t Stop() override {
    std::lock_guard lock(mutex_);
    if (stream_) stream_->Stop();
    stream_.reset();
    return 0;
  }

  int32_t SetSink(DunwickSink sink, void* context) override {
    std::lock_guard lock(sinkMutex_);
    sink_ = sink;
    context_ = context;
    return 0;
  }

 private:
  void Deliver(const plat::audio::CapturedBlock& b) {
    std::lock_guard lock(sinkMutex_);
    if (sink_) sink_(b.data, static_cast<int32_t>(b.bytes), context_);
  }

  std::string monitor_;
  int32_t rate_;
  std::mutex mutex_;
  std::mutex sinkMutex_;
  DunwickSink sink_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<plat::audio::CaptureStream> stream_;
};

}  // namespace

extern "C" BRV_EXPORT IDunwick* CreateDunwick(int32_t sampleRate) {
  if (sampleRate < 8000 || sampleRate > 192000) return nullptr;
  std::string monitor;
  if (!plat::audio::DefaultSinkMonitor(monitor)) return nullptr;
  return new (std::nothrow) Dunwick(monitor, sampleRate);
}

extern "C" BRV_EXPORT void ReleaseDunwick(IDunwick* object) { delete static_cast<Dunwick*>(object); }

extern "C" BRV_EXPORT int32_t CanRecordSystemAudio() {
  std::string monitor;
  return plat::audio::DefaultSinkMonitor(monitor) ? 1 : 0;
}
