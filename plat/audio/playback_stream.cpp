// A playback stream on a connection of its own, with the server's timing
// interpolated so that the played position can be asked at any moment.
#include <algorithm>

#include "audio.h"
#include "pulse_client.h"

namespace plat::audio {

namespace {

class PulsePlayback final : public PlaybackStream {
 public:
  PulsePlayback(std::string sink, const Format& f) : sink_(std::move(sink)), format_(f) {}
  ~PulsePlayback() override {
    if (stream_ && client_.Connected()) {
      PulseClient::Lock lock(client_);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    client_.Disconnect();
  }

  bool Open(std::string* error) {
    if (!client_.Connect("Brivanta playback", error)) return false;
    PulseClient::Lock lock(client_);
    pa_sample_spec sampleFormat{};
    sampleFormat.format = format_.bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sampleFormat.rate = format_.rate;
    sampleFormat.channels = static_cast<uint8_t>(format_.channels);
    stream_ = pa_stream_new(client_.context(), "playback", &sampleFormat, nullptr);
    if (!stream_) {
      if (error) *error = pa_strerror(pa_context_errno(client_.context()));
      return false;
    }
    pa_stream_set_state_callback(stream_, &PulsePlayback::OnSignal, this);
    pa_stream_set_write_callback(stream_, &PulsePlayback::OnWritable, this);
    // About a quarter second queued at most, like a sound card's buffers.
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = format_.BytesPerSecond() / 4;
    // Playback starts with the first 64 ms, as a sound card's first buffer.
    attr.prebuf = format_.BytesPerSecond() * 64 / 1000;
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_ADJUST_LATENCY);
    const bool ok = pa_stream_connect_playback(stream_, sink_.empty() ? nullptr : sink_.c_str(), &attr,
                                               flags, nullptr, nullptr) >= 0 &&
                    client_.WaitFor([this] {
                      return pa_stream_get_state(stream_) == PA_STREAM_READY ||
                             !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
                    }) &&
                    pa_stream_get_state(stream_) == PA_STREAM_READY;
    if (!ok && error) *error = pa_strerror(pa_context_errno(client_.context()));
    return ok;
  }

  bool Write(const uint8_t* data, uint32_t bytes) override {
    PulseClient::Lock lock(client_);
    while (bytes > 0) {
      size_t room = 0;
      const bool ready = client_.WaitFor([&] {
        if (cancelled_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return true;
        room = pa_stream_writable_size(stream_);
        return room != static_cast<size_t>(-1) && room > 0;
      });
      if (!ready || cancelled_ || pa_stream_get_state(stream_) != PA_STREAM_READY ||
          room == static_cast<size_t>(-1))
        return false;
      const size_t n = std::min<size_t>(room, bytes);
      if (pa_stream_write(stream_, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return false;
      data += n;
      bytes -= static_cast<uint32_t>(n);
      written_ += n;
      drained_ = false;
    }
    return true;
  }

  bool Drain() override {
    PulseClient::Lock lock(client_);
    if (cancelled_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return false;
    pa_operation* op = pa_stream_drain(stream_, &PulsePlayback::OnDone, this);
    if (!op) return false;
    // Bounded by the queued quarter second plus the server's latency.
    client_.WaitFor([&] {
      return cancelled_ || pa_operation_get_state(op) != PA_OPERATION_RUNNING ||
             pa_stream_get_state(stream_) != PA_STREAM_READY;
    });
    drained_ = !cancelled_ && pa_operation_get_state(op) == PA_OPERATION_DONE;
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
    return drained_;
  }

  void Cancel() override {
    PulseClient::Lock lock(client_);
    cancelled_ = true;
    pa_threaded_mainloop_signal(client_.loop(), 0);
  }

  int64_t PlayedBytes() override {
    PulseClient::Lock lock(client_);
    // Once drained, everything written has been played, whatever the
    // interpolated clock says.
    if (drained_) return static_cast<int64_t>(written_);
    pa_usec_t usec = 0;
    if (pa_stream_get_state(stream_) != PA_STREAM_READY || pa_stream_get_time(stream_, &usec) < 0)
      return -1;
    return static_cast<int64_t>(usec * format_.BytesPerSecond() / PA_USEC_PER_SEC);
  }

  size_t Writable() override {
    PulseClient::Lock lock(client_);
    if (cancelled_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return 0;
    const size_t n = pa_stream_writable_size(stream_);
    return n == static_cast<size_t>(-1) ? 0 : n;
  }

  bool Pause(bool paused) override {
    PulseClient::Lock lock(client_);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return false;
    return client_.Await(pa_stream_cork(stream_, paused ? 1 : 0, &PulsePlayback::OnDone, this));
  }

  const Format& format() const override { return format_; }

 private:
  static void OnSignal(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulsePlayback*>(self)->client_.loop(), 0);
  }
  static void OnDone(pa_stream*, int, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulsePlayback*>(self)->client_.loop(), 0);
  }
  static void OnWritable(pa_stream*, size_t, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulsePlayback*>(self)->client_.loop(), 0);
  }

  std::string sink_;
  Format format_;
  PulseClient client_;
  pa_stream* stream_ = nullptr;
  uint64_t written_ = 0;  // these three under the loop's lock
  bool drained_ = false;
  bool cancelled_ = false;
};

}  // namespace

std::unique_ptr<PlaybackStream> PlaybackStream::Open(const std::string& sinkName, const Format& f,
                                                     std::string* error) {
  if ((f.bits != 8 && f.bits != 16) || f.channels < 1 || f.channels > 8 || f.rate < 1000 ||
      f.rate > 192000) {
    if (error) *error = "unsupported format";
    return nullptr;
  }
  auto s = std::make_unique<PulsePlayback>(sinkName, f);
  if (!s->Open(error)) return nullptr;
  return s;
}

}  // namespace plat::audio
