#include <gtest/gtest.h>

#include <cstring>

#include "appbase/bindings/core_library.h"
#include "appbase/config.h"
#include "appbase/encoded_settings.h"
#include "appbase/recent_projects.h"
#include "message_capture.h"
#include "plat/settings/settings_store.h"
#include "plat/settings/tests/settings_env.h"
#include "temp_dir.h"

TEST(RecentProjects, AddMovesAndDrops) {
  ScopedSettingsHome home;
  testsupport::TempDir dir;
  modEncoder::RecentPaths.clear();
  modEncoder::RecentDates.clear();
  std::vector<std::string> files;
  for (int i = 1; i <= 7; ++i) files.push_back(dir.Write("p" + std::to_string(i) + ".qvm", "x"));
  for (const std::string& f : files) modEncoder::AddRecentProject(f);
  ASSERT_EQ(modEncoder::RecentPaths.size(), 6u);
  EXPECT_EQ(modEncoder::RecentPaths.front(), files[6]);
  EXPECT_EQ(modEncoder::RecentPaths.back(), files[1]);  // p1 dropped

  modEncoder::AddRecentProject(files[3]);
  ASSERT_EQ(modEncoder::RecentPaths.size(), 6u);
  EXPECT_EQ(modEncoder::RecentPaths.front(), files[3]);
  EXPECT_EQ(modEncoder::RecentPaths.back(), files[1]);

  // Stored encoded, with a date beside each path.
  EXPECT_EQ(plat::SettingsStore::Read("lastOpenedProj", "1"), modEncoder::EncodeText(files[3]));
  EXPECT_EQ(modEncoder::GetEncodedSetting("lastOpenedProj", "1dt", ""), modEncoder::RecentDates.front());
  EXPECT_FALSE(modEncoder::RecentDates.front().empty());

  // Loading leaves out deleted files and names in capitals.
  std::remove(files[6].c_str());
  std::string upper = dir.Write("UP.QVM", "x");
  modEncoder::SaveEncodedSetting("lastOpenedProj", "6", upper);
  modEncoder::LoadRecentProjects();
  ASSERT_EQ(modEncoder::RecentPaths.size(), 4u);
  EXPECT_EQ(modEncoder::RecentPaths[0], files[3]);
  EXPECT_EQ(modEncoder::RecentPaths[1], files[5]);
  EXPECT_EQ(modEncoder::RecentDates.size(), modEncoder::RecentPaths.size());
}

namespace {

struct FakeDevices {
  static inline std::string video, audio, setVideo, setAudio;
  static inline bool refuseVideo = false;
  static int32_t Query(const std::string& list, char* buf, int32_t size) {
    if (list.empty()) return 0;
    std::strncpy(buf, list.c_str(), static_cast<size_t>(size) - 1);
    return 1;
  }
  static int32_t QueryVideo(char* b, int32_t n) { return Query(video, b, n); }
  static int32_t QueryAudio(char* b, int32_t n) { return Query(audio, b, n); }
  static int32_t SetVideo(const char* name) {
    if (refuseVideo) return 0;
    setVideo = name;
    return 1;
  }
  static int32_t SetAudio(const char* name) {
    setAudio = name;
    return 1;
  }
  static bindings::CoreLibrary Api() {
    bindings::CoreLibrary api;
    api.zqQueryVideoDevice = QueryVideo;
    api.zqQueryAudioDevice = QueryAudio;
    api.zqSetVideoDevice = SetVideo;
    api.zqSetAudioDevice = SetAudio;
    return api;
  }
};

}  // namespace

TEST(Devices, ParseList) {
  modConfig::DeviceList l = modConfig::ParseDeviceList("Mic A##AUDIO_&&_Mic B##AUDIO");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].name, "Mic A");
  EXPECT_EQ(l[1].kind, "AUDIO");
  l = modConfig::ParseDeviceList("##AUDIO_&&_no kind_&&_");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].name, "no kind");
  l = modConfig::ParseDeviceList("");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].name, "");
}

TEST(Devices, SetupChoosesSavedOrFirstDevices) {
  ScopedSettingsHome home;
  bindings::CoreLibrary api = FakeDevices::Api();
  bindings::OverrideCoreLib(&api);
  struct Case {
    const char *video, *audio, *savedVideo, *savedAudio;
    bool audioOnly;
    int32_t result;
    const char *setVideo, *setAudio;
  } cases[] = {
      {"Cam##WEBCAM_&&_DVcam##DV", "Mic##AUDIO", "", "", true, 2, "DVcam", ""},
      {"Cam##WEBCAM", "Mic##AUDIO_&&_Mic 2##AUDIO", "Cam", "Mic 2", false, 3, "Cam", "Mic 2"},
      {"Cam##WEBCAM", "Mic##AUDIO_&&_Mic 2##AUDIO", "Cam", "gone", true, 1, "", "Mic"},
      {"Cam##WEBCAM", "Mic##AUDIO", "Other cam", "", false, 1, "", "Mic"},
      {"", "Mic##AUDIO", "", "", false, 1, "", "Mic"},
      {"Cam##WEBCAM", "", "Cam", "", false, -1, "Cam", ""},
  };
  for (const Case& c : cases) {
    FakeDevices::video = c.video;
    FakeDevices::audio = c.audio;
    FakeDevices::setVideo.clear();
    FakeDevices::setAudio.clear();
    plat::SettingsStore::Write("configure", "videoDevice", c.savedVideo);
    plat::SettingsStore::Write("configure", "audioDevice", c.savedAudio);
    EXPECT_EQ(modConfig::SetupAVDevice(c.audioOnly), c.result) << c.video << " | " << c.audio;
    EXPECT_EQ(FakeDevices::setVideo, c.setVideo) << c.video;
    EXPECT_EQ(FakeDevices::setAudio, c.setAudio) << c.audio;
  }

  // SelectAVDevice without bNoDefaultVideo falls back to the first camera.
  modConfig::DeviceEntry video{"", "missing"}, audio{"", ""};
  modConfig::SelectAVDevice(false, false, video, audio, modConfig::ParseDeviceList("Cam##WEBCAM"),
                            modConfig::ParseDeviceList("Mic##AUDIO"));
  EXPECT_EQ(video.name, "Cam");
  EXPECT_EQ(video.kind, "WEBCAM");
  EXPECT_EQ(audio.name, "Mic");

  // A refused device keeps the saved names and says so.
  MessageCapture msgs;
  FakeDevices::refuseVideo = true;
  modConfig::DeviceEntry v2{"", "Cam"}, a2{"", "Mic"};
  modConfig::SelectAVDevice(false, true, v2, a2, modConfig::ParseDeviceList("Cam##WEBCAM"),
                            modConfig::ParseDeviceList("Mic##AUDIO"));
  FakeDevices::refuseVideo = false;
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "SetVideoDevice Error!");
  EXPECT_EQ(v2.kind, "");
  EXPECT_EQ(a2.name, "Mic");
  bindings::OverrideCoreLib(nullptr);
}

TEST(Devices, MissingLibraryMeansNoDevices) {
  ScopedSettingsHome home;
  bindings::CoreLibrary none;
  bindings::OverrideCoreLib(&none);
  modConfig::DeviceList l;
  EXPECT_FALSE(modConfig::GetDeviceList(l, "audio"));
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].name, "");
  EXPECT_EQ(modConfig::SetupAVDevice(false), -1);
  bindings::OverrideCoreLib(nullptr);
}
