#pragma once
// The recorder's options dialog: recording options, the presenter photo,
// the capture devices with level meter, recording volume and a microphone
// test, and the composition and acceleration switches.
#include <memory>
#include <string>

#include "appbase/config.h"
#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"
#include "recording/level_meter.h"
#include "recording/options/audio_test.h"

namespace recorder {

class frmConfig : public ui::Form {
 public:
  explicit frmConfig(const appbase::ProjectSession& session);
  ~frmConfig() override;

  void EnableOptionControls(bool bEnable);
  void UpdatePreviewOption();
  // The first tick of tmrInitDevice, also callable at once (tests).
  void tmrInitDevice_Timer();
  void LoadOptions();
  // Empty on success, else what failed (the steps before it stay done).
  std::string SaveOptions();
  void InitConfigDevices(bool& bResult);
  void TestVolumeControl(int level, bool& bResult);
  void cmdSave_Click();
  void cmdCancel_Click();
  void chkCloseGlasswit_Click();
  void picPhoto_Click();
  bool AudioQualityLocked() const { return audioLocked_; }

  ui::ComboBox *cmbFrameRate, *cmbAudioQuality, *cmbVideoSize;
  ui::Label *lFrameRate, *lAudioQuality, *lAudioQualityHelp, *lPhoto, *lEXE, *lPPT, *lVolume, *lTimeString,
      *lCheckVideo;
  ui::Frame *framePhoto, *frameEXE, *framePPT, *frameVolume;
  ui::PictureBox *picPhoto, *picVideo, *Picture1;
  ui::CheckBox *chkVideo, *chkHardware, *chkEditTitle, *chkEnableHotKey, *chkHideTool, *chkShowToolBarIndicator,
      *chkLayeredWin, *chkPreview, *chkCloseGlasswit, *chkSetVolBefRec, *chkAutoRecord, *chkShowRecStatus,
      *chkSkipPres, *chkStartPen, *chkSldRgnOnly, *chkLowVolDetect;
  ui::Slider* Slider1;
  LevelMeter* InputLevel;
  ui::CommandButton *cmdRecord, *cmdStopRecord, *cmdPlay, *cmdStop, *cmdSave, *cmdCancel;
  ui::Timer *tmrInitDevice, *Timer1, *tmrGetRecTime, *tmrGetPlayTime, *tmrVideoLost;

  modConfig::DeviceEntry AudioSelection, VideoSelection;
  bool Loading = false;
  bool IgnoreThemeClick = false;
  bool RevertingThemeClick = false;
  bool VideoOpened = false;
  // The picture shown in picPhoto (the photo dialog's file name).
  std::string PhotoDialogFile;
  AudioTest& Test() { return *test_; }

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  void Form_KeyDown(int keyCode, bool& handled) override;

 private:
  appbase::ProjectSession session_;
  void LoadPhoto();
  std::string SavePhoto();
  void LoadThemeSwitches();
  void ShowPhotoBox(bool show);
  void Timer1_Timer();
  // While a camera is open: a camera pulled out is told as one that cannot
  // be opened, and the photo takes the preview's place.
  void tmrVideoLost_Timer();
  void chkVideo_Click();
  bool audioLocked_ = false;
  std::unique_ptr<AudioTest> test_;
};

// "Running", "noservice", ...: the state of the desktop-composition service;
// here there is none.
std::string GetThemeServiceState();

}  // namespace recorder
