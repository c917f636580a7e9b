#pragma once
// The device dialog: microphone and camera choice with preview, level
// meter, volume and switches, system sound, low-volume warning, and in its
// audio form the audio quality and the microphone test.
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

// Set when the capture device turned out to be taken by another program;
// the recorder bar closes on it.
inline bool DeviceLockExit = false;

class frmDevice : public ui::Form {
 public:
  explicit frmDevice(const appbase::ProjectSession& session);
  ~frmDevice() override;

  // 0 combined, 1 video only, 2 audio only; set before showing.
  int32_t DialogMode = 0;

  void tmrInitDevice_Timer();
  // False when the dialog closed itself (the device is locked).
  bool CheckDevices();
  bool RefreshDevices();
  void TestVolumeControl(int level, bool& bResult);
  void EnableDeviceControls(bool enable);
  void SaveDeviceSettings();
  void cmdSave_Click();
  void cmdCancel_Click() { Unload(); }
  void cmbAudioDevice_Click();
  void cmbVideoDevice_Click();
  void chkVideo_Click();
  // While a camera is open: a camera pulled out ends its preview as a
  // camera that cannot be opened does.
  void tmrVideoLost_Timer();
  AudioTest& Test() { return *test_; }

  modConfig::DeviceEntry AudioSelection, VideoSelection;
  std::string VideoSize;
  bool Busy = false, DvNoticeShown = false, AudioChangedByUser = false, VideoOpened = false,
       QualityLocked = false;

  ui::Frame *frameVideoDevice, *frameAudioDevice;
  ui::CheckBox *chkVideo, *chkDunwick, *chkLowVolDetect, *Check1[2];
  ui::Label *lVideoSize, *lVideoMsg, *lCamera, *lVolumeLevel, *lMicrophone, *lAudioQuality, *lAudioQualityHelp,
      *lTimeString, *lDeviceChecking;
  ui::ComboBox *cmbVideoSize, *cmbVideoDevice, *cmbAudioDevice, *cmbAudioQuality;
  ui::PictureBox *picVideoBg, *picVideo, *picDeviceChecking;
  ui::Slider* SldVolLevel;
  LevelMeter* volLevel;
  ui::CommandButton *cmdRecord, *cmdStopRecord, *cmdPlay, *cmdStop, *cmdRefresh, *cmdSave, *cmdCancel;
  ui::Timer *tmrInitDevice, *tmrGetVol, *tmrGetRecTime, *tmrGetPlayTime, *tmrVideoLost;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  appbase::ProjectSession session_;
  void ArrangeLayout();
  void VideoControlsEnabled(bool on);
  void ShowVideoMsg(const std::string& key, const char* def);
  bool Guarded() const { return Busy || picDeviceChecking->isVisible(); }
  std::unique_ptr<AudioTest> test_;
};

// Whether the sound the computer plays can be recorded (the system-sound
// library's answer; 0 without the library).
int32_t CanRecordSystemAudio();

}  // namespace recorder
