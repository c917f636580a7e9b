#pragma once
// The device-list texts of the device dialogs: entries "name##TAG" joined by
// "_&&_", sound devices in the server's order, cameras with DV cameras in
// front (each put before the list so far) and webcams behind.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plat/base/export.h"

inline constexpr char kDeviceSeparator[] = "_&&_";
inline constexpr char kTagAudio[] = "AUDIO";
inline constexpr char kTagWebcam[] = "WEBCAM";
inline constexpr char kTagDv[] = "DV";

class DeviceListText {
 public:
  void Append(const std::string& name, const char* tag);
  void Prepend(const std::string& name, const char* tag);
  bool empty() const { return entries_.empty(); }
  // Zero-fills the buffer and writes the whole entries that fit in size - 1
  // bytes (a name is never cut); 1 when at least one was written.
  int Write(char* buffer, int32_t size) const;
  std::string Text() const;

 private:
  std::vector<std::string> entries_;  // "name##TAG"
};

// Splits a list text into (name, tag) pairs as the dialogs read it.
std::vector<std::pair<std::string, std::string>> SplitDeviceList(const std::string& text);

// List bodies of zqQueryAudioDevice and zqQueryVideoDevice: 1 when at least
// one entry was written, else 0.
int EnumAudioCaptureDevices(char* buffer, int32_t size);
int EnumVideoCaptureDevices(char* buffer, int32_t size);

extern "C" {
BRV_EXPORT int32_t zqQueryAudioDevice(char* buffer, int32_t size);
BRV_EXPORT int32_t zqQueryVideoDevice(char* buffer, int32_t size);
}
