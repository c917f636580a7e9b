// A record stream on a connection of its own; the connection's event thread
// is the stream's thread and runs the callback.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "audio.h"
#include "plat/base/ticks.h"
#include "pulse_client.h"

namespace plat::audio {

namespace {

class PulseCapture final : public CaptureStream {
 public:
  PulseCapture(std::string name, const Format& f, uint32_t blockBytes, Callback cb)
      : name_(std::move(name)), format_(f), blockBytes_(blockBytes), callback_(std::move(cb)) {
    block_.resize(blockBytes_);
  }
  ~PulseCapture() override {
    Stop();
    client_.Disconnect();
  }

  bool Connect(std::string* error) { return client_.Connect("Brivanta capture", error); }

  bool SourceExists() {
    struct Found {
      PulseClient* c;
      bool found = false;
    } f{&client_};
    PulseClient::Lock lock(client_);
    auto cb = [](pa_context*, const pa_source_info* i, int eol, void* p) {
      auto* s = static_cast<Found*>(p);
      if (!eol && i) s->found = true;
      pa_threaded_mainloop_signal(s->c->loop(), 0);
    };
    return client_.Await(pa_context_get_source_info_by_name(client_.context(), name_.c_str(), cb, &f)) &&
           f.found;
  }

  bool Start() override {
    if (stream_) return true;
    PulseClient::Lock lock(client_);
    pa_sample_spec sampleSpec{};
    sampleSpec.format = format_.bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sampleSpec.rate = format_.rate;
    sampleSpec.channels = static_cast<uint8_t>(format_.channels);
    stream_ = pa_stream_new(client_.context(), "capture", &sampleSpec, nullptr);
    if (!stream_) return false;
    pa_stream_set_state_callback(stream_, &PulseCapture::OnState, this);
    pa_stream_set_read_callback(stream_, &PulseCapture::OnRead, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = blockBytes_;
    filled_ = 0;
    framesDelivered_ = 0;
    lost_ = false;
    // The user chose this source by name: when it goes away the stream
    // ends (and says so) rather than being moved to whatever else is there,
    // a sink's monitor among them.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    bool ok = pa_stream_connect_record(stream_, name_.c_str(), &attr, flags) >= 0 &&
              client_.WaitFor([this] {
                return pa_stream_get_state(stream_) == PA_STREAM_READY ||
                       !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
              }) &&
              pa_stream_get_state(stream_) == PA_STREAM_READY;
    if (!ok) DropStream();
    return ok;
  }

  void Stop() override {
    if (!stream_ || !client_.Connected()) return;
    PulseClient::Lock lock(client_);
    DropStream();
  }

  const Format& format() const override { return format_; }
  const std::string& sourceName() const override { return name_; }
  bool Lost() const override { return lost_.load() || client_.Broken(); }

 private:
  void DropStream() {
    if (!stream_) return;
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

  // A stream ends by itself only when the server kills it (its source was
  // removed) or the connection fails; our own Stop clears the callback first.
  static void OnState(pa_stream* s, void* self) {
    auto* me = static_cast<PulseCapture*>(self);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) me->lost_ = true;
    pa_threaded_mainloop_signal(me->client_.loop(), 0);
  }

  static void OnRead(pa_stream* s, size_t, void* self) {
    auto* me = static_cast<PulseCapture*>(self);
    const void* data = nullptr;
    size_t n = 0;
    while (pa_stream_readable_size(s) > 0) {
      if (pa_stream_peek(s, &data, &n) < 0) {
        me->lost_ = true;
        return;
      }
      if (n == 0) return;  // nothing more
      me->Append(static_cast<const uint8_t*>(data), n);
      pa_stream_drop(s);
    }
  }

  // data null is a hole: silence of that length keeps the capture time.
  void Append(const uint8_t* data, size_t n) {
    const uint8_t silence = format_.bits == 8 ? 0x80 : 0;
    while (n > 0) {
      const size_t take = std::min<size_t>(n, blockBytes_ - filled_);
      if (data) {
        std::memcpy(block_.data() + filled_, data, take);
        data += take;
      } else {
        std::memset(block_.data() + filled_, silence, take);
      }
      filled_ += take;
      n -= take;
      if (filled_ == blockBytes_) {
        Deliver();
        filled_ = 0;
      }
    }
  }

  void Deliver() {
    const uint32_t frameBytes = uint32_t{format_.channels} * format_.bits / 8;
    const uint64_t frames = blockBytes_ / frameBytes;
    CapturedBlock b;
    b.data = block_.data();
    b.bytes = blockBytes_;
    b.startTime = static_cast<int64_t>(framesDelivered_ * 10000000ull / format_.rate);
    framesDelivered_ += frames;
    b.stopTime = static_cast<int64_t>(framesDelivered_ * 10000000ull / format_.rate);
    b.tick = plat::GetTickCount();
    if (callback_) callback_(b);
  }

  std::string name_;
  Format format_;
  uint32_t blockBytes_;
  Callback callback_;
  PulseClient client_;
  pa_stream* stream_ = nullptr;
  std::vector<uint8_t> block_;
  size_t filled_ = 0;
  uint64_t framesDelivered_ = 0;
  std::atomic<bool> lost_{false};
};

}  // namespace

std::unique_ptr<CaptureStream> CaptureStream::Open(const std::string& sourceName, const Format& f,
                                                   uint32_t blockBytes, Callback callback,
                                                   std::string* error) {
  const uint32_t frameBytes = uint32_t{f.channels} * f.bits / 8;
  if (sourceName.empty() || (f.bits != 8 && f.bits != 16) || f.channels < 1 || f.channels > 8 ||
      f.rate < 1000 || f.rate > 192000 || blockBytes == 0 || blockBytes % frameBytes != 0) {
    if (error) *error = "unsupported format";
    return nullptr;
  }
  auto s = std::make_unique<PulseCapture>(sourceName, f, blockBytes, std::move(callback));
  if (!s->Connect(error)) return nullptr;
  if (!s->SourceExists()) {
    if (error) *error = "no such source: " + sourceName;
    return nullptr;
  }
  return s;
}

}  // namespace plat::audio
