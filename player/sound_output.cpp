#include "player/sound_output.h"

#include <algorithm>
#include <cstring>

#include "plat/base/ticks.h"
#include "player/bv_gain.h"
#include "player/player_trace.h"

namespace zqplayer {

bool SoundOutput::Open(const plat::audio::Format& format, int32_t speed) {
  plat::audio::Format f = format;
  f.rate = format.rate * static_cast<uint32_t>(speed) / 10;
  std::string error;
  auto s = plat::audio::PlaybackStream::Open(sinkName_, f, &error);
  std::lock_guard<std::mutex> w(lock_);
  wave_ = std::move(s);
  unwritten_.clear();
  if (!wave_) {
    PlayerTrace("[CocxPlayer::doPlay] waveOutOpen failed: %s\n", error.c_str());
    return false;
  }
  bytesPerSecond_ = static_cast<int32_t>(f.BytesPerSecond());
  mirrorTaken_ = 0;
  return true;
}

bool SoundOutput::IsOpen() {
  std::lock_guard<std::mutex> w(lock_);
  return wave_ != nullptr;
}

void SoundOutput::BeginRun() {
  ended_ = 0;
  timeAdjust_ = 0;
  startGainBytes_ = bvGain_ ? int64_t{kOutBuffers} * kOutBufferBytes : 0;
}

void SoundOutput::Start(const std::atomic<bool>& playing) {
  close_ = false;
  thread_.Start("zqp-audio", [this, &playing] { Run(playing); });
}

void SoundOutput::Stop() {
  close_ = true;
  {
    std::lock_guard<std::mutex> w(lock_);
    if (wave_) wave_->Cancel();
  }
  thread_.Join();
  std::lock_guard<std::mutex> w(lock_);
  wave_.reset();
}

void SoundOutput::Pause(bool on) {
  std::lock_guard<std::mutex> w(lock_);
  if (wave_) wave_->Pause(on);
}

int32_t SoundOutput::PlayedMs() {
  std::lock_guard<std::mutex> w(lock_);
  if (!wave_) return -1;
  const int64_t bytes = wave_->PlayedBytes();
  if (bytes < 0) return -1;
  // Milliseconds from the whole byte rate, not a rate cut to bytes per ms.
  return static_cast<int32_t>(bytes * 1000 / bytesPerSecond_);
}

void SoundOutput::Fill(bool fromMirror) {
  std::lock_guard<std::mutex> w(lock_);
  if (!wave_) return;
  std::vector<uint8_t> buf(kOutBufferBytes);
  std::vector<uint8_t> replay;
  if (fromMirror) {
    // Audio queued before the reopen but not played is played first.
    const int32_t n = mirror_.Fill();
    replay.resize(static_cast<size_t>(n));
    mirror_.Get(replay.data(), n);
  }
  mirror_.Reset();
  if (!fromMirror) timeAdjust_ = 0;
  size_t replayAt = 0;
  for (int i = 0; i < kOutBuffers; ++i) {
    size_t have = 0;
    if (replayAt < replay.size()) {
      have = std::min<size_t>(kOutBufferBytes, replay.size() - replayAt);
      std::memcpy(buf.data(), replay.data() + replayAt, have);
      replayAt += have;
    }
    if (have < static_cast<size_t>(kOutBufferBytes) &&
        pcmRing_.Get(buf.data() + have, kOutBufferBytes - static_cast<int32_t>(have)) == 0)
      std::memset(buf.data() + have, 0, kOutBufferBytes - have);
    mirror_.Put(buf.data(), kOutBufferBytes);
    PlayerTrace("[CocxPlayer::waverFill] m_pAudioRing->Put()=%d\n", mirror_.Fill());
    // The audio thread writes them as the output takes them.
    unwritten_.insert(unwritten_.end(), buf.begin(), buf.end());
  }
}

const uint8_t* SoundOutput::Scaled(const uint8_t* pcm, size_t n) {
  const uint32_t v = muted_ ? 0 : volume_.load();
  if (bvGain_) {
    scaled_.resize(n);
    int64_t first = startGainBytes_.load();
    ScaleBvOutput(pcm, scaled_.data(), n, first, v / 65535.0);
    startGainBytes_ = first;
    return scaled_.data();
  }
  if (v >= 65535) return pcm;
  scaled_.resize(n);
  for (size_t i = 0; i + 1 < n; i += 2) {
    const int16_t s = static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8));
    const auto o = static_cast<int16_t>(int32_t{s} * static_cast<int32_t>(v) / 65535);
    scaled_[i] = static_cast<uint8_t>(o & 0xFF);
    scaled_[i + 1] = static_cast<uint8_t>((o >> 8) & 0xFF);
  }
  if (n % 2) scaled_[n - 1] = pcm[n - 1];
  return scaled_.data();
}

void SoundOutput::Run(const std::atomic<bool>& playing) {
  std::vector<uint8_t> buf(kOutBufferBytes), drop(kOutBufferBytes);
  bool endWritten = false;
  try {
    while (!close_) {
      std::unique_lock<std::mutex> w(lock_);
      if (!wave_) break;
      // What the device has played leaves the mirror.
      const int64_t played = wave_->PlayedBytes();
      while (played >= 0 && played - mirrorTaken_ >= kOutBufferBytes && mirror_.Fill() >= kOutBufferBytes) {
        mirror_.Get(drop.data(), kOutBufferBytes);
        mirrorTaken_ += kOutBufferBytes;
      }
      // Never a write that waits: a paused output takes nothing.
      if (!unwritten_.empty()) {
        const size_t n = std::min(unwritten_.size(), wave_->Writable());
        if (n > 0 && wave_->Write(Scaled(unwritten_.data(), n), static_cast<uint32_t>(n)))
          unwritten_.erase(unwritten_.begin(), unwritten_.begin() + static_cast<std::ptrdiff_t>(n));
        w.unlock();
        if (n == 0) plat::Sleep(10);
        continue;
      }
      if (endWritten) {
        w.unlock();
        plat::Sleep(10);
        continue;
      }
      if (pcmRing_.Get(buf.data(), kOutBufferBytes) == kOutBufferBytes) {
        mirror_.Put(buf.data(), kOutBufferBytes);
        unwritten_.assign(buf.begin(), buf.end());
        continue;
      }
      if (pcmRing_.End()) {
        // The last part of a buffer is played too, padded with silence.
        const int32_t rest = pcmRing_.Fill();
        if (rest > 0) {
          std::memset(buf.data(), 0, buf.size());
          pcmRing_.Get(buf.data(), rest);
          mirror_.Put(buf.data(), kOutBufferBytes);
          unwritten_.assign(buf.begin(), buf.end());
        }
        endWritten = true;
        ended_ = 1;
        continue;
      }
      w.unlock();
      plat::Sleep(playing ? 40 : 20);
    }
  } catch (...) {
  }
  PlayerTrace("[CocxPlayer::waverThread] ~waverThread\n");
}

}  // namespace zqplayer
