#include "core/devices/test_playback.h"

#include <vector>

#include "core/core_trace.h"

namespace {
const plat::audio::Format kPlayFormat{1, 16, 32000};
}  // namespace

int TestPlayback::Play(const char* path) {
  Stop();
  if (!path || !*path) return -1;
  file_ = std::fopen(path, "rb");
  if (!file_) return -1;
  playing_ = true;
  std::string error;
  auto stream = plat::audio::PlaybackStream::Open("", kPlayFormat, &error);
  if (!stream) {
    TraceMessage("PlayTestAudio: %s", error.c_str());
    playing_ = false;
    std::fclose(file_);
    file_ = nullptr;
    return 1;
  }
  {
    std::lock_guard lock(deviceLock_);
    stream_ = std::move(stream);
  }
  const bool started = thread_.Start(
      "test playback", [this] { Run(); }, [] { TraceMessage("PlayTestThread failed"); },
      [this] {
        std::lock_guard lock(deviceLock_);
        stream_.reset();
      });
  if (!started) {
    Stop();
    {
      std::lock_guard lock(deviceLock_);
      stream_.reset();
    }
    return 1;
  }
  return 0;
}

void TestPlayback::Run() {
  std::vector<uint8_t> buffer(kBufferBytes);
  plat::audio::PlaybackStream* s = stream_.get();
  while (playing_) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), file_);
    if (n == 0) {
      // The end of the file: what is queued is played before the device closes.
      s->Drain();
      break;
    }
    if (!s->Write(buffer.data(), static_cast<uint32_t>(n))) break;
  }
  playing_ = false;
}

void TestPlayback::Stop() {
  playing_ = false;
  {
    // Queued sound stops at once, as a reset output does.
    std::lock_guard lock(deviceLock_);
    if (stream_) stream_->Cancel();
  }
  thread_.Join();
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

int32_t TestPlayback::PlayedMs() {
  std::lock_guard lock(deviceLock_);
  if (!stream_) return -1;
  const int64_t bytes = stream_->PlayedBytes();
  return bytes < 0 ? -1 : static_cast<int32_t>(bytes / (64000 / 1000));
}
