#include "appbase/config.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/encoded_settings.h"
#include "appbase/ini_file.h"
#include "appbase/language.h"
#include "plat/base/install_files.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"
#include "plat/xml/xml_document.h"

namespace modConfig {
namespace {

std::unique_ptr<plat::XmlDocument> g_configDoc;
bool g_configLoaded = false;

std::vector<std::string> SplitOn(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = text.find(sep, start);
    parts.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return parts;
    start = p + sep.size();
  }
}

bool Present(const DeviceList& list) { return !list.empty() && !list[0].name.empty(); }

}  // namespace

bool LoadConfig() {
  if (g_configDoc) return true;
  g_configDoc = std::make_unique<plat::XmlDocument>();
  g_configLoaded = g_configDoc->Load(plat::PathJoin(plat::ProgramFolder(), "default.zqp"));
  return g_configLoaded;
}

std::optional<std::string> GetConfigVersion() {
  LoadConfig();
  if (!g_configLoaded) return std::nullopt;
  pugi::xml_attribute ver = g_configDoc->DocumentElement().attribute("ver");
  if (!ver) return std::nullopt;
  return std::string(ver.value());
}

void ResetConfig() {
  g_configDoc.reset();
  g_configLoaded = false;
}

std::string DefaultUploadServer() {
  return modRegINI::ReadIniString("upload", "url", plat::InstallFileToRead("zq_customize.ini"));
}

bool GetServerSettings(std::string& Server, std::string& Account, std::string& Password, std::string& FolderID,
                       std::string& FolderName) {
  Server = modGlobal::StripUrlScheme(modEncoder::GetEncodedSetting("configure", "serverIP", DefaultUploadServer()));
  Account = modEncoder::GetEncodedSetting("configure", "account", "");
  Password = modEncoder::GetEncodedSetting("configure", "password", "");
  FolderID = modEncoder::GetEncodedSetting("configure", "folderID", "1");
  FolderName = modEncoder::GetEncodedSetting("configure", "folderName", "test");
  return !Password.empty() && !Account.empty();
}

DeviceList ParseDeviceList(const std::string& text) {
  DeviceList list;
  for (const std::string& piece : SplitOn(text, "_&&_")) {
    std::vector<std::string> fields = SplitOn(piece, "##");
    // A piece without a name is no device.
    if (fields[0].empty()) continue;
    list.push_back({fields.size() > 1 ? fields[1] : std::string(), fields[0]});
  }
  if (list.empty()) list.push_back({});
  return list;
}

bool GetDeviceList(DeviceList& list, const std::string& kind) {
  const bindings::CoreLibrary& core = bindings::CoreLib();
  auto query = kind == "video" ? core.zqQueryVideoDevice : core.zqQueryAudioDevice;
  char buffer[1024] = {};
  if (!query || query(buffer, sizeof buffer) != 1) {
    list.assign(1, DeviceEntry{});
    return false;
  }
  buffer[sizeof buffer - 1] = '\0';
  list = ParseDeviceList(buffer);
  return true;
}

void SelectAVDevice(bool bAudioOnly, bool bNoDefaultVideo, DeviceEntry& video, DeviceEntry& audio,
                    const DeviceList& videoList, const DeviceList& audioList) {
  const bindings::CoreLibrary& core = bindings::CoreLib();
  DeviceEntry chosenVideo;
  std::string chosenAudio;
  bool dv = false;
  if (Present(videoList)) {
    for (const DeviceEntry& e : videoList)
      if (e.kind == "DV") {
        chosenVideo = e;
        dv = true;
        break;
      }
  }
  if (!dv && !bAudioOnly && Present(videoList)) {
    bool found = false;
    for (const DeviceEntry& e : videoList)
      if (e.name == video.name) {
        chosenVideo = e;
        found = true;
        break;
      }
    if (!found && !bNoDefaultVideo) chosenVideo = videoList[0];
  }
  if (!chosenVideo.name.empty()) {
    if (!core.zqSetVideoDevice || core.zqSetVideoDevice(chosenVideo.name.c_str()) == 0) {
      ui::MsgBox("SetVideoDevice Error!", ui::vbOKOnly, modLanguage::kProductName);
      return;
    }
  }
  if (!dv && Present(audioList)) {
    chosenAudio = audioList[0].name;
    for (const DeviceEntry& e : audioList)
      if (e.name == audio.name) {
        chosenAudio = e.name;
        break;
      }
    if (!core.zqSetAudioDevice || core.zqSetAudioDevice(chosenAudio.c_str()) == 0) {
      ui::MsgBox("SetAudioDevice Error!", ui::vbOKOnly, modLanguage::kProductName);
      return;
    }
  }
  video = chosenVideo;
  audio = DeviceEntry{"", chosenAudio};
}

int32_t SetupAVDevice(bool bAudioOnly) {
  DeviceEntry audio{"", plat::SettingsStore::Read("configure", "audioDevice", "")};
  DeviceEntry video{"", plat::SettingsStore::Read("configure", "videoDevice", "")};
  DeviceList videoList, audioList;
  GetDeviceList(videoList, "video");
  GetDeviceList(audioList, "audio");
  SelectAVDevice(bAudioOnly, true, video, audio, videoList, audioList);
  if (video.kind == "DV") return 2;
  if (audio.name.empty()) return -1;
  if (!video.name.empty()) return 3;
  return 1;
}

int32_t CheckAndResetAVDevice(uint32_t previewWindow, int32_t width, int32_t height, std::string& sourceNames,
                              const std::string& audioDeviceName) {
  const bindings::CoreLibrary& core = bindings::CoreLib();
  if (!core.CheckAVDevice) return DEVICE_FAILED;
  // The library writes a NUL-ended text into the caller's buffer and leaves the rest.
  std::vector<char> buffer(sourceNames.begin(), sourceNames.end());
  buffer.resize(std::max<size_t>(buffer.size(), 1024) + 1, ' ');
  buffer.back() = '\0';
  auto check = [&] {
    int32_t mode = core.CheckAVDevice(previewWindow, width, height, buffer.data());
    buffer.back() = '\0';
    sourceNames.assign(buffer.data());
    return mode;
  };
  int32_t mode = check();
  if (mode == DEVICE_FAILED) {
    if (!core.zqResetAVDevice || !core.zqSetAudioDevice) return DEVICE_FAILED;
    core.zqResetAVDevice();
    core.zqSetAudioDevice(audioDeviceName.c_str());
    mode = check();
  }
  return mode;
}

}  // namespace modConfig
