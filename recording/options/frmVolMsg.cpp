#include "recording/options/frmVolMsg.h"

#include <memory>
#include <string>

#include "appbase/bindings/core_library.h"
#include "appbase/language.h"
#include "appbase/msg_box.h"
#include "plat/base/win_version.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"
#include "recording/options/frmVolSetting.h"
#include "recording/recorder_state.h"

namespace recorder {
namespace {

constexpr int kVbKeyEscape = 27;
// Lives as long as the program: a window must not outlive the application
// object, so it is never destroyed by a static destructor.
frmVolMsg* g_volMsg = nullptr;

}  // namespace

frmVolMsg::frmVolMsg() : ui::Form("frmVolMsg") {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  resize(218, 235);
  panel.Create(this, 201, 169);
  chkPrompt = new ui::CheckBox(this, "chkPrompt", "UniCheckBox");
  chkPrompt->SetCaption("Don't prompt this dialog next time");
  chkPrompt->setGeometry(8, 196, 145, 33);
  cmdOK = new ui::CommandButton(this, "cmdOK", "UniButton");
  cmdOK->SetCaption("OK");
  cmdOK->setGeometry(152, 200, 57, 25);
  tmrInitDevice = new ui::Timer(this, "tmrInitDevice", 50, false);
  Timer1 = new ui::Timer(this, "Timer1", 200, false);
  tmrInitDevice->OnTimer = [this] { tmrInitDevice_Timer(); };
  Timer1->OnTimer = [this] { panel.InputLevel->SetLevel(modGlobal::LastAudioLevel); };
  cmdOK->OnClick = [this] { cmdOK_Click(); };
  chkPrompt->OnClick = [this] {
    if (chkPrompt->Value() != 1 || plat::WinVersion() < 60) return;
    bool checked = false;
    int32_t buttons = 0, width = 400, height = 140;
    std::string title = "Low Volume Detection";
    modMsgBox::ShowMessageBox(modLanguage::GetLangText("frmVolMsg", "msgLowVolDetect"), checked, buttons, title,
                              width, height, false, false, 1, "");
  };
}

void frmVolMsg::Form_Load() {
  modGlobal::VolumeWarningOpen = true;
  modLanguage::LoadFormLang(this);
  panel.Check1[0]->hide();
  panel.Check1[1]->hide();
  panel.frameVolume->setEnabled(false);
  tmrInitDevice->SetEnabled(true);
}

void frmVolMsg::tmrInitDevice_Timer() {
  tmrInitDevice->SetEnabled(false);
  const bindings::CoreLibrary& core = bindings::CoreLib();
  std::string names(1024, ' ');
  std::vector<char> buffer(names.begin(), names.end());
  buffer.push_back('\0');  // our own end: the library's text ends earlier
  if (core.CreateAudioMixer) core.CreateAudioMixer(buffer.data());
  names.assign(buffer.data(), buffer.size() - 1);
  const int mode = core.EncoderQueryDevice ? core.EncoderQueryDevice() : DEVICE_FAILED;
  if (mode == DEVICE_FAILED) {
    ui::MsgBox(modLanguage::GetLangText("frmConfig", "msgNoAudio"), ui::vbOKOnly);
    Unload();
    return;
  }
  panel.frameVolume->setEnabled(true);
  if (mode == DEVICE_DV) {
    panel.Slider1->setEnabled(false);
    Timer1->SetEnabled(true);
    return;
  }
  if (mode <= DEVICE_NONE) return;
  bool hadMixer = false;
  SwitchNames(names, hadMixer);
  if (!hadMixer) {
    panel.Slider1->setEnabled(false);
    panel.SetSliderQuietly(0);
    return;
  }
  const int scale = core.GetVolumeScale ? core.GetVolumeScale() : -1;
  if (scale < 0) {
    panel.ShowVolumeError();
    Timer1->SetEnabled(true);
    return;
  }
  panel.SetSliderQuietly(scale);
  Timer1->SetEnabled(true);
  panel.SetSliderQuietly(core.GetVolumeScale());
  panel.ShowSwitches(names);
}

void frmVolMsg::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode != kVbKeyEscape) return;
  handled = true;
  Unload();
}

void frmVolMsg::Form_Unload(bool&) {
  tmrInitDevice->SetEnabled(false);
  Timer1->SetEnabled(false);
  if (bindings::CoreLib().DeleteAudioMixer) bindings::CoreLib().DeleteAudioMixer();
  if (chkPrompt->Value() == 1) plat::SettingsStore::Write("configure", "chkLowVolDetect", "0");
  modGlobal::VolumeWarningOpen = false;
}

frmVolMsg& VolMsg() {
  if (!g_volMsg) g_volMsg = new frmVolMsg();
  return *g_volMsg;
}

bool HasVolMsg() { return g_volMsg != nullptr; }

void RegisterOptionForms() {
  recorderForms::frmVolMsg = [] { VolMsg().Show(false); };
  recorderForms::UnloadVolMsg = [] {
    if (HasVolMsg()) VolMsg().Unload();
  };
  recorderForms::frmVolSetting = [] {
    frmVolSetting dialog;
    dialog.Show(true);
  };
}

}  // namespace recorder
