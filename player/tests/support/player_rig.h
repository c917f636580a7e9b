#pragma once
// A host for the engine in tests: a window on the test thread that collects
// the private messages (and runs the error handler as the control does), a
// scripted password prompt, message boxes and snapshots of the surface at
// every invalidation.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/base/ticks.h"
#include "plat/msg/msg.h"
#include "player/player_engine.h"

namespace playertest {

class PlayerRig {
 public:
  struct Shot {
    int32_t frameTime = 0;  // lastFrameTime when drawn
    int32_t clock = 0;      // currentTime when drawn
    uint32_t tick = 0;
    std::vector<uint8_t> surface;
  };

  explicit PlayerRig(int32_t areaW = 64, int32_t areaH = 48,
                     zqplayer::EngineBuild build = zqplayer::EngineBuild::Player6) {
    window_ = plat::CreateWindow("zqplayer-test", "", [this](plat::WindowId, uint32_t m, uintptr_t w, intptr_t) {
      messages.push_back({m, w});
      if (m == zqplayer::PlayerErrorMessage && engine_) errorTexts.push_back(engine_->OnErrorMessage(static_cast<int32_t>(w)));
      return intptr_t{0};
    });
    zqplayer::PlayerHost host;
    host.build = build;
    host.window = window_;
    host.askPassword = [this]() -> std::optional<std::string> {
      ++asked;
      return password;
    };
    host.messageBox = [this](const std::string& text, const std::string&) { boxes.push_back(text); };
    host.invalidate = [this](int32_t, int32_t, int32_t, int32_t) {
      if (!capture) return;
      Shot s;
      s.frameTime = engine_->lastFrameTime();
      s.clock = engine_->currentTime();
      s.tick = plat::GetTickCount();
      int32_t w, h;
      engine_->CopySurface(s.surface, w, h);
      std::lock_guard<std::mutex> l(shotLock_);
      shots_.push_back(std::move(s));
    };
    host.pcmDecoded = [this](int32_t t, const int16_t* pcm, size_t n) {
      std::lock_guard<std::mutex> l(shotLock_);
      if (keepPcm) pcm_.emplace_back(t, std::vector<int16_t>(pcm, pcm + n));
    };
    engine_ = std::make_unique<zqplayer::PlayerEngine>(host);
    engine_->SetDisplaySize(areaW, areaH);
  }
  ~PlayerRig() {
    engine_.reset();
    plat::DestroyWindow(window_);
  }

  zqplayer::PlayerEngine& engine() { return *engine_; }

  bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    const uint64_t until = plat::GetTickCount64() + timeoutMs;
    while (!done()) {
      if (plat::GetTickCount64() > until) return false;
      plat::PumpMessages();
      plat::Sleep(5);
    }
    plat::PumpMessages();
    return true;
  }
  int Count(uint32_t msg) const {
    int n = 0;
    for (auto& m : messages) n += m.first == msg;
    return n;
  }
  std::vector<Shot> Shots() {
    std::lock_guard<std::mutex> l(shotLock_);
    return shots_;
  }
  void ClearShots() {
    std::lock_guard<std::mutex> l(shotLock_);
    shots_.clear();
  }
  std::vector<std::pair<int32_t, std::vector<int16_t>>> Pcm() {
    std::lock_guard<std::mutex> l(shotLock_);
    return pcm_;
  }
  std::vector<uint8_t> Surface() {
    std::vector<uint8_t> s;
    int32_t w, h;
    engine_->CopySurface(s, w, h);
    return s;
  }

  std::vector<std::pair<uint32_t, uintptr_t>> messages;
  std::vector<std::string> errorTexts;
  std::vector<std::string> boxes;
  std::optional<std::string> password;
  int asked = 0;
  bool capture = false;
  bool keepPcm = false;

 private:
  plat::WindowId window_ = 0;
  std::unique_ptr<zqplayer::PlayerEngine> engine_;
  std::mutex shotLock_;
  std::vector<Shot> shots_;
  std::vector<std::pair<int32_t, std::vector<int16_t>>> pcm_;
};

}  // namespace playertest
