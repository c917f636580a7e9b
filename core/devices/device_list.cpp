#include "core/devices/device_list.h"

#include <cstring>

#include "plat/audio/audio.h"
#include "plat/camera/camera.h"

void DeviceListText::Append(const std::string& name, const char* tag) {
  entries_.push_back(name + "##" + tag);
}

void DeviceListText::Prepend(const std::string& name, const char* tag) {
  entries_.insert(entries_.begin(), name + "##" + tag);
}

std::string DeviceListText::Text() const {
  std::string s;
  for (const std::string& e : entries_) {
    if (!s.empty()) s += kDeviceSeparator;
    s += e;
  }
  return s;
}

int DeviceListText::Write(char* buffer, int32_t size) const {
  if (!buffer || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  size_t used = 0;
  int written = 0;
  for (const std::string& e : entries_) {
    const size_t need = e.size() + (written ? std::strlen(kDeviceSeparator) : 0);
    if (used + need > static_cast<size_t>(size) - 1) break;
    if (written) {
      std::memcpy(buffer + used, kDeviceSeparator, std::strlen(kDeviceSeparator));
      used += std::strlen(kDeviceSeparator);
    }
    std::memcpy(buffer + used, e.data(), e.size());
    used += e.size();
    ++written;
  }
  return written > 0 ? 1 : 0;
}

std::vector<std::pair<std::string, std::string>> SplitDeviceList(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(kDeviceSeparator, at);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(at, end - at);
    const size_t tag = entry.rfind("##");
    if (tag == std::string::npos)
      out.emplace_back(entry, "");
    else
      out.emplace_back(entry.substr(0, tag), entry.substr(tag + 2));
    at = end + std::strlen(kDeviceSeparator);
  }
  return out;
}

int EnumAudioCaptureDevices(char* buffer, int32_t size) {
  if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
  std::vector<plat::audio::SourceInfo> sources;
  if (!plat::audio::ListSources(sources)) return 0;
  DeviceListText list;
  for (const auto& s : sources) list.Append(s.description, kTagAudio);
  return list.Write(buffer, size);
}

int EnumVideoCaptureDevices(char* buffer, int32_t size) {
  if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
  DeviceListText list;
  for (const auto& c : plat::camera::ListCameras()) {
    if (c.interleaved)
      list.Prepend(c.name, kTagDv);
    else
      list.Append(c.name, kTagWebcam);
  }
  return list.Write(buffer, size);
}

extern "C" int32_t zqQueryAudioDevice(char* buffer, int32_t size) {
  return EnumAudioCaptureDevices(buffer, size);
}

extern "C" int32_t zqQueryVideoDevice(char* buffer, int32_t size) {
  return EnumVideoCaptureDevices(buffer, size);
}
