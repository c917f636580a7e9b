#pragma once
// Camera capture devices: V4L2 cameras and, when BRIVANTA_TEST_DEVICES=1,
// test-pattern cameras that are devices like the others.  A camera offers
// capability records (picture format, size, frame intervals), is set to one
// of them and hands out pictures on a thread of its own.
//
// Picture layout as the capture library expects it: planar and packed YUV
// top-down, B, G, R (kRgb24) bottom-up, MJPG one JPEG picture per frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::camera {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}
inline constexpr uint32_t kYuyv = FourCC('Y', 'U', 'Y', 'V');  // packed 4:2:2
inline constexpr uint32_t kUyvy = FourCC('U', 'Y', 'V', 'Y');
inline constexpr uint32_t kYvyu = FourCC('Y', 'V', 'Y', 'U');
inline constexpr uint32_t kI420 = FourCC('Y', 'U', '1', '2');  // planar 4:2:0, U before V
inline constexpr uint32_t kYv12 = FourCC('Y', 'V', '1', '2');  // planar 4:2:0, V before U
inline constexpr uint32_t kRgb24 = FourCC('B', 'G', 'R', '3');  // B, G, R bytes
inline constexpr uint32_t kMjpg = FourCC('M', 'J', 'P', 'G');

// Frame intervals are in 100-ns units (10,000,000 / frames per second).
struct Capability {
  uint32_t fourcc = 0;
  int32_t width = 0;
  int32_t height = 0;
  int64_t minInterval = 0;  // fastest
  int64_t maxInterval = 0;  // slowest
};

struct CameraInfo {
  std::string name;  // what the user sees and chooses by (compared in full)
  std::string path;  // the device node, or "test:<kind>"
  // Delivers sound and pictures interleaved (a DV camera); only a test
  // device does.
  bool interleaved = false;
};

// V4L2 capture devices in /dev order, then the test devices when the
// environment asks for them.
std::vector<CameraInfo> ListCameras();
bool TestDevicesEnabled();

struct SoundFormat {
  uint16_t channels = 0;
  uint16_t bits = 0;
  uint32_t rate = 0;
};

class Camera {
 public:
  using PictureCallback = std::function<void(const uint8_t* data, uint32_t bytes)>;
  using SoundCallback = std::function<void(const uint8_t* pcm, uint32_t bytes)>;

  static std::unique_ptr<Camera> Open(const CameraInfo& info, std::string* error = nullptr);
  virtual ~Camera() = default;

  virtual const std::vector<Capability>& Capabilities() const = 0;
  // Sets a picture format with one interval inside its capability's range;
  // false when the camera refuses it (the current format stays).
  virtual bool SetFormat(uint32_t fourcc, int32_t width, int32_t height, int64_t interval) = 0;
  // The format pictures come in.
  virtual Capability Current() const = 0;
  virtual int64_t CurrentInterval() const = 0;

  // Pictures reach the callback on the camera's thread until Stop, which
  // returns when no callback runs any more.  Control thread only.
  virtual bool Start(PictureCallback pictures, SoundCallback sound = nullptr) = 0;
  virtual void Stop() = 0;
  // True once the camera has stopped delivering for good after Start: it
  // was unplugged or a read failed.  Stop is still needed.  Any thread.
  virtual bool Lost() const = 0;

  // An interleaved camera's sound (channels 0 for others).
  virtual SoundFormat Sound() const { return {}; }
};

// Bytes of one picture of a capability (0 for compressed pictures).
uint32_t PictureBytes(uint32_t fourcc, int32_t width, int32_t height);

}  // namespace plat::camera
