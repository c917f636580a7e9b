// The test cameras draw a gradient with a bright square that moves one step
// per picture, so consecutive pictures differ and a decoder can tell them
// apart.  Like real cameras they start with a few all-zero pictures.
#include "plat/camera/test_camera.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "plat/base/job_thread.h"
#include "plat/base/ticks.h"

namespace plat::camera {

namespace {

constexpr char kPattern[] = "test:pattern";
constexpr char kUyvyOnly[] = "test:uyvy";
constexpr char kDv[] = "test:dv";
constexpr char kUnplugs[] = "test:unplugs";
constexpr uint32_t kUnplugAfterMs = 3000;
constexpr int kBlankPictures = 3;
constexpr int64_t k30fps = 333333;
constexpr int64_t k10fps = 1000000;
constexpr int64_t kNtscInterval = 333667;  // 29.97 pictures per second

uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Top-down B, G, R picture number n.
void DrawPattern(std::vector<uint8_t>& bgr, int w, int h, int n) {
  bgr.resize(size_t(w) * h * 3);
  const int side = std::max(8, w / 8);
  const int sx = (n * 4) % std::max(1, w - side), sy = (n * 2) % std::max(1, h - side);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &bgr[size_t(y) * w * 3];
    for (int x = 0; x < w; ++x) {
      const bool square = x >= sx && x < sx + side && y >= sy && y < sy + side;
      row[x * 3 + 0] = square ? 240 : Clamp(x * 255 / std::max(1, w - 1));
      row[x * 3 + 1] = square ? 240 : Clamp(y * 255 / std::max(1, h - 1));
      row[x * 3 + 2] = square ? 240 : 96;
    }
  }
}

void Yuv(const uint8_t* p, int& y, int& u, int& v) {
  const int b = p[0], g = p[1], r = p[2];
  y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
  u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
  v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

// Converts a top-down B, G, R picture to the camera's format.
bool Convert(const std::vector<uint8_t>& bgr, const Capability& f, std::vector<uint8_t>& out) {
  const int w = f.width, h = f.height;
  switch (f.fourcc) {
    case kYuyv:
    case kUyvy:
    case kYvyu: {
      out.resize(size_t(w) * h * 2);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x + 1 < w; x += 2) {
          int y0, u0, v0, y1, u1, v1;
          Yuv(&bgr[(size_t(y) * w + x) * 3], y0, u0, v0);
          Yuv(&bgr[(size_t(y) * w + x + 1) * 3], y1, u1, v1);
          const uint8_t Y0 = Clamp(y0), Y1 = Clamp(y1), U = Clamp((u0 + u1) / 2), V = Clamp((v0 + v1) / 2);
          uint8_t* o = &out[(size_t(y) * w + x) * 2];
          if (f.fourcc == kYuyv) { o[0] = Y0; o[1] = U; o[2] = Y1; o[3] = V; }
          if (f.fourcc == kUyvy) { o[0] = U; o[1] = Y0; o[2] = V; o[3] = Y1; }
          if (f.fourcc == kYvyu) { o[0] = Y0; o[1] = V; o[2] = Y1; o[3] = U; }
        }
      return true;
    }
    case kI420:
    case kYv12: {
      out.resize(size_t(w) * h * 3 / 2);
      uint8_t* yp = out.data();
      uint8_t* first = yp + size_t(w) * h;
      uint8_t* second = first + size_t(w / 2) * (h / 2);
      uint8_t* up = f.fourcc == kI420 ? first : second;
      uint8_t* vp = f.fourcc == kI420 ? second : first;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int Y, U, V;
          Yuv(&bgr[(size_t(y) * w + x) * 3], Y, U, V);
          yp[size_t(y) * w + x] = Clamp(Y);
          if ((x & 1) == 0 && (y & 1) == 0) {
            up[size_t(y / 2) * (w / 2) + x / 2] = Clamp(U);
            vp[size_t(y / 2) * (w / 2) + x / 2] = Clamp(V);
          }
        }
      return true;
    }
    case kRgb24:
      out.resize(bgr.size());
      for (int y = 0; y < h; ++y)
        std::memcpy(&out[size_t(h - 1 - y) * w * 3], &bgr[size_t(y) * w * 3], size_t(w) * 3);
      return true;
    case kMjpg: {
      tjhandle tj = tjInitCompress();
      if (!tj) return false;
      unsigned char* jpeg = nullptr;
      unsigned long size = 0;
      const bool ok = tjCompress2(tj, bgr.data(), w, w * 3, h, TJPF_BGR, &jpeg, &size, TJSAMP_420, 85,
                                  0) == 0;
      if (ok) out.assign(jpeg, jpeg + size);
      tjFree(jpeg);
      tjDestroy(tj);
      return ok;
    }
  }
  return false;
}

class TestCamera final : public Camera {
 public:
  // unplugAfterMs > 0: the camera is pulled out after that much picture
  // time of each start, as a cable is.
  TestCamera(std::vector<Capability> caps, SoundFormat sound, uint32_t unplugAfterMs = 0)
      : caps_(std::move(caps)), sound_(sound), unplugAfterMs_(unplugAfterMs) {
    current_ = caps_.front();
    interval_ = current_.minInterval;
  }
  ~TestCamera() override { Stop(); }

  const std::vector<Capability>& Capabilities() const override { return caps_; }

  bool SetFormat(uint32_t fourcc, int32_t width, int32_t height, int64_t interval) override {
    std::lock_guard lock(m_);
    if (streaming_) return false;
    for (const Capability& c : caps_) {
      if (c.fourcc == fourcc && c.width == width && c.height == height && interval >= c.minInterval &&
          interval <= c.maxInterval) {
        current_ = c;
        interval_ = interval;
        return true;
      }
    }
    return false;
  }
  Capability Current() const override {
    std::lock_guard lock(m_);
    return current_;
  }
  int64_t CurrentInterval() const override {
    std::lock_guard lock(m_);
    return interval_;
  }
  SoundFormat Sound() const override { return sound_; }
  bool Lost() const override { return lost_.load(); }

  bool Start(PictureCallback pictures, SoundCallback sound) override {
    std::lock_guard own(owner_);
    std::lock_guard lock(m_);
    if (streaming_) return true;
    run_ = true;
    lost_ = false;
    // A failure gives no picture more; the stream's owner stops it.
    if (!thread_.Start("test camera", [this, pictures = std::move(pictures)] { RunPictures(pictures); })) {
      run_ = false;
      return false;
    }
    streaming_ = true;
    // Sound keeps its own pace, however long a picture takes to draw.
    if (sound && sound_.channels)
      soundThread_.Start("test camera mic", [this, sound = std::move(sound)] { RunSound(sound); });
    return true;
  }

  void Stop() override {
    std::lock_guard own(owner_);
    run_ = false;
    {
      std::lock_guard lock(m_);
      streaming_ = false;
    }
    // Joined outside m_: the picture loop takes it.
    thread_.Join();
    soundThread_.Join();
  }

 private:
  void RunPictures(const PictureCallback& pictures) {
    const Capability f = Current();
    const int64_t interval = CurrentInterval();
    std::vector<uint8_t> bgr, out;
    const uint64_t t0 = plat::GetTickCount64();
    for (int64_t n = 0; run_; ++n) {
      const uint64_t due = uint64_t(n * interval / 10000);
      WaitUntil(t0 + due);
      if (!run_) break;
      if (unplugAfterMs_ && due >= unplugAfterMs_) {
        lost_ = true;
        return;
      }
      if (n < kBlankPictures) {
        // Compressed pictures are never blank: a JPEG has its markers.
        if (f.fourcc == kMjpg) continue;
        out.assign(PictureBytes(f.fourcc, f.width, f.height), 0);
      } else {
        DrawPattern(bgr, f.width, f.height, static_cast<int>(n));
        if (!Convert(bgr, f, out)) continue;
      }
      if (pictures) pictures(out.data(), static_cast<uint32_t>(out.size()));
    }
  }

  // 64-ms blocks of a 440 Hz tone, due by the stream's own time.
  void RunSound(const SoundCallback& sound) {
    const uint32_t block = sound_.rate * sound_.channels * 2 * 64 / 1000;
    const uint32_t frames = block / (2 * sound_.channels);
    std::vector<int16_t> pcm(block / 2);
    const uint64_t t0 = plat::GetTickCount64();
    for (uint64_t done = 0; run_;) {
      WaitUntil(t0 + (done + frames) * 1000 / sound_.rate);
      if (!run_) break;
      for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * double(done + i) / sound_.rate));
        for (uint16_t c = 0; c < sound_.channels; ++c) pcm[i * sound_.channels + c] = v;
      }
      done += frames;
      sound(reinterpret_cast<const uint8_t*>(pcm.data()), block);
    }
  }

  void WaitUntil(uint64_t tick) {
    while (run_) {
      const uint64_t now = plat::GetTickCount64();
      if (now >= tick) return;
      plat::Sleep(static_cast<uint32_t>(std::min<uint64_t>(tick - now, 20)));
    }
  }

  const std::vector<Capability> caps_;
  const SoundFormat sound_;
  const uint32_t unplugAfterMs_;
  std::atomic<bool> lost_{false};
  mutable std::mutex m_;
  Capability current_;
  int64_t interval_ = 0;
  std::atomic<bool> run_{false};
  bool streaming_ = false;  // under m_: the picture thread was started
  std::mutex owner_;        // one Start or Stop at a time
  plat::JobThread thread_;
  plat::JobThread soundThread_;
};

}  // namespace

std::vector<CameraInfo> TestCameras() {
  std::vector<CameraInfo> all{{"Test pattern camera", kPattern, false},
                              {"Test UYVY camera", kUyvyOnly, false},
                              {"Test DV camera", kDv, true},
                              {"Test camera (unplugs)", kUnplugs, false}};
  const char* only = std::getenv("BRIVANTA_TEST_CAMERAS");
  if (!only) return all;
  const std::string kinds = std::string(",") + only + ",";
  std::vector<CameraInfo> out;
  for (CameraInfo& c : all)
    if (kinds.find("," + c.path.substr(std::strlen("test:")) + ",") != std::string::npos) out.push_back(c);
  return out;
}

std::unique_ptr<Camera> OpenTestCamera(const CameraInfo& info) {
  if (info.path == kPattern) {
    std::vector<Capability> caps;
    for (auto [w, h] : {std::pair{640, 480}, {320, 240}, {160, 120}}) caps.push_back({kYuyv, w, h, k30fps, k10fps});
    for (auto [w, h] : {std::pair{320, 240}, {176, 144}}) caps.push_back({kI420, w, h, k30fps, k10fps});
    for (auto [w, h] : {std::pair{320, 240}, {160, 120}}) caps.push_back({kRgb24, w, h, k30fps, k10fps});
    for (auto [w, h] : {std::pair{640, 480}, {320, 240}}) caps.push_back({kMjpg, w, h, k30fps, k10fps});
    return std::make_unique<TestCamera>(std::move(caps), SoundFormat{});
  }
  if (info.path == kUyvyOnly)
    return std::make_unique<TestCamera>(std::vector<Capability>{{kUyvy, 320, 240, k30fps, k10fps}},
                                        SoundFormat{});
  if (info.path == kUnplugs)
    return std::make_unique<TestCamera>(
        std::vector<Capability>{{kYuyv, 320, 240, k30fps, k10fps}, {kYuyv, 160, 120, k30fps, k10fps}}, SoundFormat{},
        kUnplugAfterMs);
  if (info.path == kDv)
    return std::make_unique<TestCamera>(
        std::vector<Capability>{{kYuyv, 360, 240, kNtscInterval, kNtscInterval}}, SoundFormat{2, 16, 48000});
  return nullptr;
}

}  // namespace plat::camera
