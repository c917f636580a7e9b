#include "recording/options/frmVolSetting.h"

#include <QApplication>
#include <QCursor>

#include <string>
#include <vector>

#include "appbase/bindings/core_library.h"
#include "appbase/config.h"
#include "appbase/language.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"
#include "recording/recorder_state.h"

namespace recorder {

frmVolSetting::frmVolSetting() : ui::Form("frmVolSetting") {
  SetCaption("Volume Setting");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  resize(265, 259);
  panel.Create(this, 249, 217);
  chkPrompt = new ui::CheckBox(this, "chkPrompt", "UniCheckBox");
  chkPrompt->SetCaption("Skip this step before recording of a new project");
  chkPrompt->setGeometry(16, 192, 249, 25);
  cmdRec = new ui::CommandButton(this, "cmdRec", "UniButton");
  cmdRec->setDefault(true);  // Enter records, as the dialog is there to start it
  cmdRec->SetCaption("Rec");
  cmdRec->setGeometry(120, 224, 65, 25);
  cmdCancel = new ui::CommandButton(this, "cmdCancel", "UniButton");
  cmdCancel->SetCaption("Cancel");
  cmdCancel->setGeometry(192, 224, 65, 25);
  picCheckDevice = new ui::PictureBox(this, "picCheckDevice");
  picCheckDevice->setGeometry(0, 88, 201, 65);
  picCheckDevice->SetBorder(true);
  lCheckDevice = new ui::Label(this, "lCheckDevice", "UniLabel", picCheckDevice);
  lCheckDevice->SetCaption("Checking Audio Devices ...");
  lCheckDevice->setGeometry(0, 24, 201, 25);
  lCheckDevice->SetAlignment(2);
  tmrInitDevice = new ui::Timer(this, "tmrInitDevice", 50, false);
  tmrGetVol = new ui::Timer(this, "tmrGetVol", 100, false);
  tmrInitDevice->OnTimer = [this] { tmrInitDevice_Timer(); };
  tmrGetVol->OnTimer = [this] {
    panel.InputLevel->SetLevel(bindings::CoreLib().GetAudioVolume ? bindings::CoreLib().GetAudioVolume() : 0);
  };
  cmdRec->OnClick = [this] { cmdRec_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
}

void frmVolSetting::Form_Load() {
  modLanguage::LoadFormLang(this);
  panel.Check1[0]->hide();
  panel.Check1[1]->hide();
  picCheckDevice->hide();
  picCheckDevice->move((width() - picCheckDevice->width()) / 2, picCheckDevice->y());
  setEnabled(false);
  tmrInitDevice->SetEnabled(true);
}

void frmVolSetting::tmrInitDevice_Timer() {
  tmrInitDevice->SetEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  picCheckDevice->show();
  picCheckDevice->raise();
  picCheckDevice->repaint();
  CheckDevices();
  picCheckDevice->hide();
  QApplication::restoreOverrideCursor();
  setEnabled(true);
}

void frmVolSetting::CheckDevices() {
  panel.Slider1->setEnabled(true);
  tmrGetVol->SetEnabled(false);
  const bindings::CoreLibrary& core = bindings::CoreLib();
  if (!core.zqResetAVDevice || core.zqResetAVDevice() == 0) {
    ui::MsgBox("ResetAVDevice Error!", ui::vbOKOnly);
    return;
  }
  if (modConfig::SetupAVDevice(true) < 0) {
    ui::MsgBox(modLanguage::GetLangText("frmConfig", "msgNoAudio"), ui::vbOKOnly);
    return;
  }
  std::vector<char> buffer(1024, ' ');
  buffer.push_back('\0');  // our own end: the library's text ends earlier
  const int mode =
      bindings::CoreLib().CheckAVDevice ? bindings::CoreLib().CheckAVDevice(0, 160, 120, buffer.data()) : DEVICE_FAILED;
  const std::string names(buffer.data(), buffer.size() - 1);
  if (mode == DEVICE_FAILED) {
    ui::MsgBox(modLanguage::GetLangText("frmConfig", "msgNoAudio"), ui::vbOKOnly);
    return;
  }
  bool hadMixer = false;
  SwitchNames(names, hadMixer);
  if (!hadMixer) {
    panel.ShowVolumeError();
    return;
  }
  const int scale = bindings::CoreLib().GetVolumeScale ? bindings::CoreLib().GetVolumeScale() : -1;
  if (scale < 0) {
    panel.ShowVolumeError();
    tmrGetVol->SetEnabled(true);
    return;
  }
  panel.SetSliderQuietly(scale);
  tmrGetVol->SetEnabled(true);
  panel.ShowSwitches(names);
}

void frmVolSetting::cmdRec_Click() {
  modGlobal::VolumeDialogResult = 1;
  plat::SettingsStore::Write("configure", "chkSetVolBefRec", chkPrompt->Value() == 1 ? "0" : "1");
  Unload();
}

void frmVolSetting::Form_Unload(bool&) {
  tmrInitDevice->SetEnabled(false);
  tmrGetVol->SetEnabled(false);
  plat::Sleep(100);
  if (bindings::CoreLib().CloseAVDevice) bindings::CoreLib().CloseAVDevice();
  plat::Sleep(50);
}

}  // namespace recorder
