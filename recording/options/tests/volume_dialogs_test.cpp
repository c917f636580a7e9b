// The low-volume check and its warning, and the volume dialog's result.
#include <gtest/gtest.h>

#include <cstring>

#include "appbase/bindings/core_library.h"
#include "message_capture.h"
#include "plat/base/win_version.h"
#include "plat/settings/settings_store.h"
#include "plat/settings/tests/settings_env.h"
#include "qt_app.h"
#include "recording/level_meter.h"
#include "recording/options/frmVolMsg.h"
#include "recording/options/frmVolSetting.h"
#include "recording/recorder_state.h"

namespace {

// Ticks of the check at a steady level until it answers false; 0 when it
// never does within 200 ticks.
int TicksUntilFalse(int level) {
  modEncoder::CheckLowVolume(true, 50, 5);
  modGlobal::LastAudioLevel = level;
  for (int tick = 1; tick <= 200; ++tick)
    if (!modEncoder::CheckLowVolume(false, 50, 5)) return tick;
  return 0;
}

TEST(CheckLowVolume, SilenceOpensTheWarningOnThe51stTick) {
  TestApp();
  MessageCapture boxes;
  bindings::CoreLibrary none;  // no library: the window opens and closes itself
  bindings::OverrideCoreLib(&none);
  recorder::RegisterOptionForms();
  EXPECT_EQ(TicksUntilFalse(5), 51);
  ASSERT_TRUE(recorder::HasVolMsg());
  EXPECT_TRUE(recorder::VolMsg().isVisible());
  EXPECT_TRUE(modGlobal::VolumeWarningOpen);
  recorderForms::UnloadVolMsg();  // the recording stops
  EXPECT_FALSE(modGlobal::VolumeWarningOpen);
  EXPECT_FALSE(recorder::VolMsg().isVisible());
  bindings::OverrideCoreLib(nullptr);
}

TEST(CheckLowVolume, SoundEndsTheCheckWithoutWarning) {
  TestApp();
  recorder::RegisterOptionForms();
  const bool shownBefore = recorder::HasVolMsg() && recorder::VolMsg().isVisible();
  EXPECT_EQ(TicksUntilFalse(6), 1);
  EXPECT_EQ(TicksUntilFalse(40), 1);
  EXPECT_EQ(recorder::HasVolMsg() && recorder::VolMsg().isVisible(), shownBefore);
}

struct FakeMixer {
  static inline int volume = 3;
  static inline int switches[2] = {1, 0};
  static inline bool mixer = true;
  static int32_t Create(char* names) {
    if (mixer) std::memcpy(names, "Boost;Mute;AGC", 15);
    return 0;
  }
  static int32_t Delete() { return 0; }
  static int32_t Query() { return 1; }
  static int32_t Get() { return volume; }
  static int32_t Set(int32_t v) { return volume = v, 1; }
  static int32_t MixGet(int32_t i) { return switches[i]; }
  static int32_t MixSet(int32_t i, int32_t v) { return switches[i] = v, 1; }
};

TEST(frmVolMsg, ShowsTheFirstTwoSwitchesAndSetsThem) {
  TestApp();
  ScopedSettingsHome home;
  bindings::CoreLibrary api;
  api.CreateAudioMixer = FakeMixer::Create;
  api.DeleteAudioMixer = FakeMixer::Delete;
  api.EncoderQueryDevice = FakeMixer::Query;
  api.GetVolumeScale = FakeMixer::Get;
  api.SetVolumeScale = FakeMixer::Set;
  api.MixerGet = FakeMixer::MixGet;
  api.MixerSet = FakeMixer::MixSet;
  bindings::OverrideCoreLib(&api);
  recorder::frmVolMsg w;
  w.Show(false);
  w.tmrInitDevice_Timer();
  EXPECT_EQ(w.panel.Slider1->Value(), 3);
  EXPECT_TRUE(w.panel.Check1[0]->isVisible());
  EXPECT_EQ(w.panel.Check1[0]->Caption(), "Boost");
  EXPECT_EQ(w.panel.Check1[0]->Value(), 1);
  EXPECT_EQ(w.panel.Check1[1]->Caption(), "Mute");
  EXPECT_TRUE(w.Timer1->Enabled());
  w.panel.Slider1->SetValue(8);
  EXPECT_EQ(FakeMixer::volume, 8);
  w.panel.Check1[1]->click();
  EXPECT_EQ(FakeMixer::switches[1], 1);

  // Ticking "don't prompt" and closing switches the check off (before
  // Windows 6 no explanation box comes up).
  plat::OverrideWinVersion(51);
  w.chkPrompt->SetValue(1);
  w.cmdOK_Click();
  EXPECT_EQ(plat::SettingsStore::Read("configure", "chkLowVolDetect", "1"), "0");

  // No mixer: slider off at 0, no switches, no meter.
  FakeMixer::mixer = false;
  recorder::frmVolMsg quiet;
  quiet.Show(false);
  quiet.tmrInitDevice_Timer();
  EXPECT_FALSE(quiet.panel.Slider1->isEnabled());
  EXPECT_FALSE(quiet.panel.Check1[0]->isVisible());
  EXPECT_FALSE(quiet.Timer1->Enabled());
  quiet.chkPrompt->SetValue(1);
  quiet.chkPrompt->SetValue(0);
  plat::SettingsStore::Write("configure", "chkLowVolDetect", "1");
  quiet.Unload();
  EXPECT_EQ(plat::SettingsStore::Read("configure", "chkLowVolDetect"), "1");
  FakeMixer::mixer = true;
  plat::OverrideWinVersion(0);
  bindings::OverrideCoreLib(nullptr);
}

TEST(frmVolSetting, RecReturnsOneAndStoresTheSkip) {
  TestApp();
  struct Case {
    bool rec, prompt;
    int result;
    const char* stored;  // "" nothing stored
  } cases[] = {
      {true, true, 1, "0"},
      {true, false, 1, "1"},
      {false, true, 2, ""},
  };
  for (const Case& c : cases) {
    ScopedSettingsHome home;
    MessageCapture boxes;
    modGlobal::VolumeDialogResult = 2;
    recorder::frmVolSetting d;
    d.Show(false);
    d.tmrInitDevice_Timer();
    EXPECT_TRUE(d.isEnabled());
    d.chkPrompt->SetValue(c.prompt ? 1 : 0);
    c.rec ? d.cmdRec_Click() : d.cmdCancel_Click();
    EXPECT_FALSE(d.IsLoaded());
    EXPECT_EQ(modGlobal::VolumeDialogResult, c.result);
    EXPECT_EQ(plat::SettingsStore::Read("configure", "chkSetVolBefRec", ""), c.stored);
  }
}

}  // namespace
