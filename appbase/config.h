#pragma once
// The installation's configuration (default.zqp in the program folder), the
// content-server login values, and the choice of capture devices.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modConfig {

// Loads default.zqp once per run; true without loading when it was tried before.
bool LoadConfig();
// The root attribute "ver" of default.zqp; nullopt when the file did not load
// or has no such attribute.
std::optional<std::string> GetConfigVersion();
// The installation's default upload server: "url" of section "upload" in the
// user's zq_customize.ini (the program folder's by default), "" when not set.
std::string DefaultUploadServer();
// Fills the five values; true when Account and Password are both non-empty.
bool GetServerSettings(std::string& Server, std::string& Account, std::string& Password, std::string& FolderID,
                       std::string& FolderName);

// Drops the loaded default.zqp (tests).
void ResetConfig();

struct DeviceEntry {
  std::string kind;  // "AUDIO", "WEBCAM" or "DV"
  std::string name;  // friendly name as the core library takes it
};
using DeviceList = std::vector<DeviceEntry>;  // "no devices" is one empty entry

// Parses the core library's list text ("name##KIND" joined by "_&&_").
DeviceList ParseDeviceList(const std::string& text);
// kind "video" asks for video devices, anything else for audio devices.
bool GetDeviceList(DeviceList& list, const std::string& kind);
void SelectAVDevice(bool bAudioOnly, bool bNoDefaultVideo, DeviceEntry& video, DeviceEntry& audio,
                    const DeviceList& videoList, const DeviceList& audioList);
// 2 a DV device, -1 no audio device, 3 audio and video, 1 audio only.
int32_t SetupAVDevice(bool bAudioOnly);
// Opens the chosen devices for metering and preview; when nothing opens,
// chooses audioDeviceName alone and tries once more.  The device mode of
// the last try (-1 also when the core library is missing).  sourceNames
// receives the microphone switches' names as the library writes them.
int32_t CheckAndResetAVDevice(uint32_t previewWindow, int32_t width, int32_t height, std::string& sourceNames,
                              const std::string& audioDeviceName);

}  // namespace modConfig
