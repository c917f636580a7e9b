// The device dialog against the core library, the test sound server and the
// test cameras: its three forms, the lists, a microphone picked and saved.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appbase/bindings/core_library.h"
#include "appbase/config.h"
#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "message_capture.h"
#include "plat/audio/audio.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/settings/tests/settings_env.h"
#include "qt_app.h"
#include "recording/options/frmDevice.h"
#include "temp_dir.h"

namespace {

// The microphone the device set-up hands the core library, passed on to it:
// the engine's own state stays inside libzqLib.so.
std::string g_setAudioDevice;
int32_t (*g_realSetAudioDevice)(const char*) = nullptr;
int32_t NoteAudioDevice(const char* name) {
  g_setAudioDevice = name ? name : "";
  return g_realSetAudioDevice(name);
}

std::string Pactl(const std::string& args) {
  std::string out;
  FILE* p = popen(("pactl " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::vector<std::string> SourceNames() {
  std::vector<plat::audio::SourceInfo> all;
  std::vector<std::string> out;
  if (plat::audio::ListSources(all))
    for (auto& s : all) out.push_back(s.description);
  return out;
}

std::vector<std::string> Items(const ui::ComboBox* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->ListCount(); ++i) out.push_back(list->List(i));
  return out;
}

struct DialogFixture {
  ScopedSettingsHome home;
  testsupport::TempDir project;
  MessageCapture boxes;
  DialogFixture() {
    TestApp();
    modGlobal::ProjectFolder = project.path();
    modGlobal::MediaFile = project.path() + "/media.zq";
    modGlobal::CurrentProject().videoSize.clear();
    recorder::DeviceLockExit = false;
  }
  std::unique_ptr<recorder::frmDevice> Open(int mode) {
    auto d = std::make_unique<recorder::frmDevice>(appbase::ProjectSession::Program());
    d->DialogMode = mode;
    d->Show(false);
    d->tmrInitDevice->SetEnabled(false);
    d->tmrInitDevice_Timer();
    return d;
  }
};

bool HasServer() {
  for (const std::string& s : SourceNames())
    if (s.rfind("Sine", 0) == 0) return true;
  return false;
}

TEST(frmDevice, FormsListTheServersSourcesAndPickedMicrophoneIsSaved) {
  if (!HasServer()) GTEST_SKIP() << "no PulseAudio server with a sine source";
  DialogFixture f;
  // A second microphone of this test's own.
  const std::string own = "Brivanta dialog source " + std::to_string(getpid());
  const std::string module = Pactl("load-module module-null-source source_name=brv_dlg_" + std::to_string(getpid()) +
                                   " rate=32000 channels=1 'description=\"" + own + "\"'");
  ASSERT_FALSE(module.empty());
  struct Unload {
    std::string m;
    ~Unload() { Pactl("unload-module " + m); }
  } unload{module};

  for (int mode : {0, 1, 2}) {
    auto d = f.Open(mode);
    EXPECT_EQ(Items(d->cmbAudioDevice), SourceNames()) << mode;
    EXPECT_EQ(d->frameVideoDevice->isVisible(), mode != 2) << mode;
    EXPECT_EQ(d->frameAudioDevice->isVisible(), mode != 1) << mode;
    EXPECT_EQ(d->cmbAudioQuality->isVisible(), mode == 2) << mode;
    EXPECT_EQ(d->cmbVideoDevice->List(0), "(None)");  // no camera without the test devices
    EXPECT_TRUE(d->cmdSave->isEnabled()) << mode;
    EXPECT_TRUE(d->Unload());
  }

  auto d = f.Open(0);
  ASSERT_NE(d->AudioSelection.name, own);
  int at = -1;
  for (int i = 0; i < d->cmbAudioDevice->ListCount(); ++i)
    if (d->cmbAudioDevice->List(i) == own) at = i;
  ASSERT_GE(at, 0);
  d->cmbAudioDevice->SetListIndex(at);
  EXPECT_EQ(d->AudioSelection.name, own);
  EXPECT_TRUE(d->IsLoaded());
  EXPECT_TRUE(d->tmrGetVol->Enabled());
  d->cmdSave_Click();
  EXPECT_FALSE(d->IsLoaded());
  EXPECT_EQ(plat::SettingsStore::Read("configure", "audioDevice"), own);
  EXPECT_EQ(plat::SettingsStore::Read("configure", "videoDevice"), "");
  EXPECT_EQ(plat::SettingsStore::Read("configure", "audioBitrate"), "32");

  // The next recording's device set-up takes the saved microphone.
  bindings::CoreLibrary noting = bindings::CoreLib();
  ASSERT_NE(noting.zqSetAudioDevice, nullptr);
  g_realSetAudioDevice = noting.zqSetAudioDevice;
  noting.zqSetAudioDevice = &NoteAudioDevice;
  bindings::OverrideCoreLib(&noting);
  g_setAudioDevice.clear();
  EXPECT_EQ(modConfig::SetupAVDevice(true), 1);
  bindings::OverrideCoreLib(nullptr);
  EXPECT_EQ(g_setAudioDevice, own);
  EXPECT_FALSE(recorder::DeviceLockExit);
}

TEST(frmDevice, TestCamerasAreListedAndTheDvCameraWins) {
  if (!HasServer()) GTEST_SKIP() << "no PulseAudio server with a sine source";
  setenv("BRIVANTA_TEST_DEVICES", "1", 1);
  DialogFixture f;
  plat::SettingsStore::Write("configure", "audioDevice", "Sine microphone");
  // Every layout lists the test camera, and the DV camera chosen before all.
  for (int mode : {1, 2}) {
    auto d = f.Open(mode);
    EXPECT_EQ(Items(d->cmbVideoDevice), std::vector<std::string>{"Test DV camera"}) << mode;
    EXPECT_EQ(Items(d->cmbAudioDevice), std::vector<std::string>{"Test DV camera"}) << mode;
    EXPECT_EQ(f.boxes.shown.size(), static_cast<size_t>(mode)) << "the DV notice, once a showing";
    EXPECT_TRUE(d->Unload());
  }
  f.boxes.shown.clear();
  auto d = f.Open(0);
  // A DV camera brings its own sound: both lists show it alone, fixed.
  EXPECT_EQ(Items(d->cmbVideoDevice), std::vector<std::string>{"Test DV camera"});
  EXPECT_EQ(Items(d->cmbAudioDevice), std::vector<std::string>{"Test DV camera"});
  EXPECT_FALSE(d->cmbAudioDevice->isEnabled());
  EXPECT_EQ(f.boxes.shown.size(), 1u);  // the DV notice, once
  d->RefreshDevices();
  EXPECT_EQ(f.boxes.shown.size(), 1u);
  d->cmdSave_Click();
  EXPECT_EQ(plat::SettingsStore::Read("configure", "audioDevice"), "");
  EXPECT_EQ(plat::SettingsStore::Read("configure", "videoDevice"), "Test DV camera");
  unsetenv("BRIVANTA_TEST_DEVICES");

  // The webcam list names the test cameras when no DV camera is chosen.
  modConfig::DeviceList video;
  setenv("BRIVANTA_TEST_DEVICES", "1", 1);
  ASSERT_TRUE(modConfig::GetDeviceList(video, "video"));
  unsetenv("BRIVANTA_TEST_DEVICES");
  std::vector<std::string> names;
  for (auto& e : video) names.push_back(e.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "Test pattern camera"), names.end());
}

// A camera pulled out while the preview shows: its message over the preview,
// the preview and the camera box off, the microphone still metered, and the
// dialog closes as usual.
TEST(frmDevice, ACameraPulledOutEndsThePreviewWithItsMessage) {
  if (!HasServer()) GTEST_SKIP() << "no PulseAudio server with a sine source";
  setenv("BRIVANTA_TEST_DEVICES", "1", 1);
  setenv("BRIVANTA_TEST_CAMERAS", "unplugs", 1);
  DialogFixture f;
  modGlobal::CurrentProject().videoSize = "160x120";
  auto d = f.Open(1);
  EXPECT_EQ(Items(d->cmbVideoDevice), std::vector<std::string>{"Test camera (unplugs)"});
  EXPECT_EQ(d->chkVideo->Value(), 1);
  EXPECT_FALSE(d->picVideo->isHidden());
  EXPECT_TRUE(d->lVideoMsg->isHidden());
  // The test camera is pulled out 3 s into its start.
  const uint32_t t0 = plat::GetTickCount();
  while (d->lVideoMsg->isHidden() && plat::GetTickCount() - t0 < 8000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    plat::Sleep(20);
  }
  EXPECT_FALSE(d->lVideoMsg->isHidden());
  EXPECT_EQ(d->lVideoMsg->Caption(), "Fail to open video device");
  EXPECT_TRUE(d->picVideo->isHidden());
  EXPECT_EQ(d->chkVideo->Value(), 0);
  EXPECT_FALSE(d->chkVideo->isEnabled());
  EXPECT_TRUE(d->cmbVideoDevice->isEnabled()) << "another camera can still be chosen";
  EXPECT_TRUE(f.boxes.shown.empty()) << "told over the preview, not in a box";
  EXPECT_TRUE(d->Unload());
  unsetenv("BRIVANTA_TEST_CAMERAS");
  unsetenv("BRIVANTA_TEST_DEVICES");
}

}  // namespace
