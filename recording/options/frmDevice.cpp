#include "recording/options/frmDevice.h"

#include <QApplication>
#include <QScreen>

#include <charconv>
#include <filesystem>
#include <stdexcept>

#include "appbase/bindings/core_library.h"
#include "appbase/bindings/system_sound_library.h"
#include "appbase/globals.h"
#include "appbase/ini_file.h"
#include "appbase/language.h"
#include "appbase/main_bar.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "plat/base/dynlib.h"
#include "plat/base/win_version.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recording/options/preview_target.h"
#include "recording/options/volume_panel.h"

namespace recorder {
namespace {

constexpr const char* kSection = "configure";
constexpr int kTwipsPerPixel = 15;
const char* const kVideoSizes[] = {"160x120", "240x180", "320x240"};
const char* const kVideoBitRates[] = {"96", "192", "320"};
const char* const kBitRates[] = {"96", "64", "32"};

std::string Text(const char* key, const char* def = "") { return modLanguage::GetLangText("frmDevice", key, def); }

bool ParseInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// Media that already holds a recording fixes the audio quality.
bool MediaHoldsRecording(const appbase::ProjectSession& session) {
  std::error_code ec;
  const bindings::CoreLibrary& core = bindings::CoreLib();
  return std::filesystem::is_regular_file(session.MediaFile(), ec) && core.IsEmptyProject &&
         core.IsEmptyProject(session.MediaFile().c_str()) == 0;
}

void SelectText(ui::ComboBox* list, const std::string& text) {
  for (int i = 0; i < list->ListCount(); ++i)
    if (list->List(i) == text) return list->SetListIndex(i);
}

}  // namespace

int32_t CanRecordSystemAudio() {
  auto* fn = bindings::SystemSoundLib().CanRecordSystemAudio;
  return fn ? fn() : 0;
}

frmDevice::frmDevice(const appbase::ProjectSession& session) : ui::Form("frmDevice"), session_(session) {
  SetCaption("Device Settings");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(329, 490);
  auto label = [this](const char* name, const char* text, QWidget* in, int x, int y, int w = 60) {
    auto* l = new ui::Label(this, name, "UniLabel", in);
    l->SetCaption(text);
    l->setGeometry(x, y, w, 16);
    return l;
  };
  auto check = [this](const char* name, const char* text, QWidget* in, int x, int y, int w = 200) {
    auto* c = new ui::CheckBox(this, name, "UniCheckBox", in);
    c->SetCaption(text);
    c->setGeometry(x, y, w, 18);
    return c;
  };
  auto combo = [this](const char* name, QWidget* in, int x, int y, int w) {
    auto* c = new ui::ComboBox(this, name, "UniCombo", in);
    c->setGeometry(x, y, w, 21);
    return c;
  };
  auto button = [this](const char* name, const char* text, QWidget* in, int x, int y, int w, int h) {
    auto* b = new ui::CommandButton(this, name, "UniButton", in);
    b->SetCaption(text);
    b->setGeometry(x, y, w, h);
    return b;
  };
  frameVideoDevice = new ui::Frame(this, "frameVideoDevice", "UniFrame");
  frameVideoDevice->SetCaption("Video Device");
  frameVideoDevice->setGeometry(16, 8, 297, 281);
  chkVideo = check("chkVideo", "Video", frameVideoDevice, 24, 22, 80);
  lVideoSize = label("lVideoSize", "Video Size:", frameVideoDevice, 112, 24, 70);
  cmbVideoSize = combo("cmbVideoSize", frameVideoDevice, 184, 22, 84);
  picVideoBg = new ui::PictureBox(this, "picVideoBg", "PictureBox", frameVideoDevice);
  picVideoBg->setGeometry(24, 48, 244, 184);
  picVideo = new ui::PictureBox(this, "picVideo", "PictureBox", picVideoBg);
  ui::SetBackColor(picVideo, 0x404040);
  lVideoMsg = label("lVideoMsg", "", picVideoBg, 16, 80, 209);
  lVideoMsg->hide();
  lCamera = label("lCamera", "Device:", frameVideoDevice, 8, 242, 56);
  cmbVideoDevice = combo("cmbVideoDevice", frameVideoDevice, 64, 240, 204);

  frameAudioDevice = new ui::Frame(this, "frameAudioDevice", "UniFrame");
  frameAudioDevice->SetCaption("Audio Device");
  frameAudioDevice->setGeometry(16, 296, 297, 154);
  lVolumeLevel = label("lVolumeLevel", "Level:", frameAudioDevice, 8, 31, 48);
  SldVolLevel = new ui::Slider(this, "SldVolLevel", "Slider", frameAudioDevice);
  SldVolLevel->setOrientation(Qt::Horizontal);
  SldVolLevel->setRange(0, 10);
  SldVolLevel->setGeometry(56, 16, 217, 34);
  volLevel = new LevelMeter(this, "volLevel", LevelMeter::Look::Segments, frameAudioDevice);
  volLevel->setGeometry(64, 56, 211, 17);
  chkDunwick = check("chkDunwick", "Record System Audio", frameAudioDevice, 64, 80);
  lMicrophone = label("lMicrophone", "Device:", frameAudioDevice, 8, 107, 56);
  cmbAudioDevice = combo("cmbAudioDevice", frameAudioDevice, 64, 105, 201);
  for (int i = 0; i < 2; ++i) {
    Check1[i] = check("Check1", "", frameAudioDevice, 64 + 96 * i, 129, 92);
    Check1[i]->hide();
  }
  lAudioQuality = label("lAudioQuality", "quality:", frameAudioDevice, 8, 151, 56);
  cmbAudioQuality = combo("cmbAudioQuality", frameAudioDevice, 64, 149, 73);
  lAudioQualityHelp = label("lAudioQualityHelp", "?", frameAudioDevice, 147, 151, 40);
  chkLowVolDetect = check("chkLowVolDetect", "Enable low volume detection", frameAudioDevice, 30, 181, 240);
  cmdRecord = button("cmdRecord", "Rec", frameAudioDevice, 30, 200, 32, 32);
  cmdStopRecord = button("cmdStopRecord", "Stop", frameAudioDevice, 68, 200, 32, 32);
  cmdPlay = button("cmdPlay", "Play", frameAudioDevice, 106, 200, 32, 32);
  cmdStop = button("cmdStop", "Stop", frameAudioDevice, 144, 200, 32, 32);
  cmdPlay->setEnabled(false);
  lTimeString = label("lTimeString", "Time", frameAudioDevice, 182, 208, 100);
  cmdRefresh = button("cmdRefresh", "Refresh", nullptr, 104, 457, 65, 25);
  cmdSave = button("cmdSave", "Save", nullptr, 176, 457, 65, 25);
  cmdCancel = button("cmdCancel", "Cancel", nullptr, 248, 457, 65, 25);
  picDeviceChecking = new ui::PictureBox(this, "picDeviceChecking");
  picDeviceChecking->setGeometry(67, 136, 190, 33);
  picDeviceChecking->SetBorder(true);
  lDeviceChecking = label("lDeviceChecking", "Checking audio / video device ...", picDeviceChecking, 4, 8, 182);
  picDeviceChecking->hide();
  tmrInitDevice = new ui::Timer(this, "tmrInitDevice", 100, false);
  tmrGetVol = new ui::Timer(this, "tmrGetVol", 200, false);
  tmrGetRecTime = new ui::Timer(this, "tmrGetRecTime", 100, false);
  tmrGetPlayTime = new ui::Timer(this, "tmrGetPlayTime", 100, false);
  tmrVideoLost = new ui::Timer(this, "tmrVideoLost", 500, false);
  test_ = std::make_unique<AudioTest>(
      AudioTest::Controls{cmdRecord, cmdStopRecord, cmdPlay, cmdStop, lTimeString, tmrGetRecTime, tmrGetPlayTime},
      [this](bool on) { EnableDeviceControls(on); });

  tmrInitDevice->OnTimer = [this] { tmrInitDevice_Timer(); };
  tmrVideoLost->OnTimer = [this] { tmrVideoLost_Timer(); };
  tmrGetVol->OnTimer = [this] {
    volLevel->SetLevel(bindings::CoreLib().GetAudioVolume ? bindings::CoreLib().GetAudioVolume() : 0);
    MainBar().UpdateWaveInTest();
  };
  cmdSave->OnClick = [this] { cmdSave_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
  cmdRefresh->OnClick = [this] {
    if (!Guarded()) RefreshDevices();
  };
  cmbAudioDevice->OnClick = [this] { cmbAudioDevice_Click(); };
  cmbVideoDevice->OnClick = [this] { cmbVideoDevice_Click(); };
  cmbVideoSize->OnClick = [this] {
    if (Guarded()) return;
    const std::string t = cmbVideoSize->Text();
    if (!t.empty() && t != VideoSize) VideoSize = t;
  };
  chkVideo->OnClick = [this] { chkVideo_Click(); };
  SldVolLevel->OnChange = [this] {
    if (bindings::CoreLib().SetVolumeScale) bindings::CoreLib().SetVolumeScale(SldVolLevel->Value());
  };
  for (int i = 0; i < 2; ++i)
    Check1[i]->OnClick = [this, i] {
      if (bindings::CoreLib().MixerSet) bindings::CoreLib().MixerSet(i, Check1[i]->Value());
    };
  lAudioQualityHelp->OnClick = [] {
    ui::MsgBox(modLanguage::GetLangText("frmConfig", "msglAudioQualityHelp",
                                        "Cannot set audio quality if project is not empty."));
  };
}

frmDevice::~frmDevice() = default;

void frmDevice::Form_Load() {
  modLanguage::LoadFormLang(this);
  cmbAudioQuality->Clear();
  std::string lines = Text("audioQualityList", "best\r\ngood\r\nnormal");
  for (size_t start = 0; start <= lines.size();) {
    size_t end = lines.find('\n', start);
    std::string line = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    cmbAudioQuality->AddItem(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  cmbAudioQuality->SetListIndex(-1);
  Busy = DvNoticeShown = VideoOpened = false;
  ArrangeLayout();
  tmrInitDevice->SetEnabled(true);
}

void frmDevice::ArrangeLayout() {
  auto buttonsTo = [this](int top) {
    for (QWidget* b : {cmdRefresh, cmdSave, cmdCancel}) b->move(b->x(), top);
  };
  auto heightTw = [this](int tw) { resize(width(), tw / kTwipsPerPixel); };
  switch (DialogMode) {
    case 0:
      frameVideoDevice->show();
      frameAudioDevice->show();
      for (QWidget* w : std::initializer_list<QWidget*>{lAudioQuality, lAudioQualityHelp, cmbAudioQuality}) w->hide();
      frameVideoDevice->move(frameVideoDevice->x(), 8);
      frameAudioDevice->setGeometry(frameAudioDevice->x(), 8 + frameVideoDevice->height() + 7,
                                    frameAudioDevice->width(), 154);
      buttonsTo(frameAudioDevice->y() + 154 + 7);
      picDeviceChecking->move(67, 136);
      heightTw(7770);
      if (QScreen* s = QGuiApplication::primaryScreen())
        move((s->geometry().width() - width()) / 2, (s->geometry().height() - height()) / 2);
      break;
    case 1:
      frameVideoDevice->show();
      frameVideoDevice->move(frameVideoDevice->x(), 8);
      frameAudioDevice->hide();
      buttonsTo(8 + frameVideoDevice->height() + 7);
      picDeviceChecking->move(67, 136);
      heightTw(5355);
      break;
    case 2:
      frameVideoDevice->hide();
      frameAudioDevice->show();
      for (QWidget* w : std::initializer_list<QWidget*>{lAudioQuality, lAudioQualityHelp, cmbAudioQuality}) w->show();
      frameAudioDevice->setGeometry(16, 8, frameAudioDevice->width(), 239);
      buttonsTo(8 + 239 + 7);
      picDeviceChecking->move(67, 84);
      cmdPlay->move(cmdStopRecord->x(), cmdPlay->y());
      cmdStopRecord->move(cmdRecord->x(), cmdStopRecord->y());
      test_->StackButtons();
      cmdRecord->show();
      cmdPlay->show();
      lTimeString->move(cmdStop->x() + cmdStop->width() + 6, lTimeString->y());
      heightTw(4725);
      break;
    default:
      break;
  }
}

void frmDevice::tmrInitDevice_Timer() {
  tmrInitDevice->SetEnabled(false);
  Busy = true;
  AudioSelection.name = plat::SettingsStore::Read(kSection, "audioDevice", "");
  VideoSelection.name = plat::SettingsStore::Read(kSection, "videoDevice", "");
  VideoSize = session_.Project().videoSize;
  cmbVideoSize->Clear();
  for (const char* s : kVideoSizes) cmbVideoSize->AddItem(s);
  cmbVideoSize->SetListIndex(0);
  SelectText(cmbVideoSize, VideoSize);
  if (VideoSize.empty()) {
    chkVideo->SetValue(0);
    VideoSize = "160x120";
  } else {
    chkVideo->SetValue(1);
  }
  picVideo->setGeometry((picVideoBg->width() - 240) / 2, (picVideoBg->height() - 180) / 2, 240, 180);
  picVideo->repaint();
  picDeviceChecking->show();
  picDeviceChecking->raise();
  picDeviceChecking->repaint();
  if (!CheckDevices()) return;  // closed: the device is taken
  picDeviceChecking->hide();
  int v = 1;
  if (ParseInt(plat::SettingsStore::Read(kSection, "chkLowVolDetect", "1"), v) && v >= 0 && v <= 1)
    chkLowVolDetect->SetValue(v);
  const bool dunwick = plat::WinVersion() >= 60 && CanRecordSystemAudio() != 0;
  chkDunwick->setEnabled(dunwick);
  if (!dunwick) plat::SettingsStore::Write(kSection, "chkDunwick", "0");
  if (ParseInt(plat::SettingsStore::Read(kSection, "chkDunwick", "0"), v) && v >= 0 && v <= 1) chkDunwick->SetValue(v);
  QualityLocked = MediaHoldsRecording(session_);
  int rate = 32;
  if (QualityLocked) {
    rate = bindings::CoreLib().GetAudioBitrate ? bindings::CoreLib().GetAudioBitrate(session_.MediaFile().c_str()) : 0;
    lAudioQuality->setEnabled(false);
    cmbAudioQuality->setEnabled(false);
    lAudioQualityHelp->setToolTip(QString::fromStdString(modLanguage::GetLangText(
        "frmConfig", "msglAudioQualityHelp", "you cannot set audio quality if project is not empty.")));
    if (DialogMode == 2) lAudioQualityHelp->show();
  } else {
    if (!ParseInt(plat::SettingsStore::Read(kSection, "audioBitrate", "32"), rate)) rate = 0;
    lAudioQualityHelp->hide();
  }
  cmbAudioQuality->SetListIndex(rate == 96 ? 0 : rate == 64 ? 1 : 2);
  Busy = false;
}

void frmDevice::VideoControlsEnabled(bool on) {
  picVideo->setVisible(on);
  for (QWidget* w : std::initializer_list<QWidget*>{lCamera, lVideoSize, cmbVideoSize, cmbVideoDevice})
    w->setEnabled(on);
}

void frmDevice::ShowVideoMsg(const std::string& key, const char* def) {
  lVideoMsg->SetCaption(Text(key.c_str(), def));
  lVideoMsg->show();
}

bool frmDevice::CheckDevices() {
  SldVolLevel->setEnabled(false);
  lVideoMsg->hide();
  tmrGetVol->SetEnabled(false);
  tmrVideoLost->SetEnabled(false);
  Check1[0]->hide();
  Check1[1]->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{lVolumeLevel, cmdSave, cmbAudioDevice, chkVideo})
    w->setEnabled(true);
  const bool videoOn = chkVideo->Value() == 1;
  VideoControlsEnabled(videoOn);
  const bindings::CoreLibrary& core = bindings::CoreLib();
  if (!core.zqResetAVDevice || core.zqResetAVDevice() == 0) {
    ui::MsgBox("ResetAVDevice Error!", ui::vbOKOnly);
    return true;
  }
  modConfig::DeviceList audioList, videoList;
  const bool audioFound = modConfig::GetDeviceList(audioList, "audio") && !audioList[0].name.empty();
  const bool videoFound = modConfig::GetDeviceList(videoList, "video") && !videoList[0].name.empty();
  bool audioOnly = true;
  if (videoOn || VideoOpened) {
    VideoOpened = true;
    audioOnly = false;
  }
  modConfig::SelectAVDevice(audioOnly, false, VideoSelection, AudioSelection, videoList, audioList);
  const bool dv = VideoSelection.kind == "DV";
  cmbAudioDevice->Clear();
  cmbVideoDevice->Clear();
  if (videoFound) {
    if (dv) {
      cmbVideoDevice->AddItem(VideoSelection.name);
      cmbVideoDevice->SetListIndex(0);
      cmbVideoDevice->setEnabled(false);
      if (!DvNoticeShown) {
        DvNoticeShown = true;
        ui::MsgBox(Text("msgDvExists"), ui::vbOKOnly);
      }
    } else {
      for (const auto& e : videoList) cmbVideoDevice->AddItem(e.name);
      cmbVideoDevice->SetListIndex(0);
      SelectText(cmbVideoDevice, VideoSelection.name);
    }
  } else {
    cmbVideoDevice->AddItem("(None)");
    cmbVideoDevice->SetListIndex(0);
    for (QWidget* w : std::initializer_list<QWidget*>{cmbVideoDevice, cmbVideoSize, chkVideo, lCamera, lVideoSize})
      w->setEnabled(false);
    chkVideo->SetValue(0);
    picVideo->hide();
    ShowVideoMsg("msgNoVideoDevice", "No video device");
  }
  if (dv) {
    cmbAudioDevice->AddItem(VideoSelection.name);
    cmbAudioDevice->SetListIndex(0);
    cmbAudioDevice->setEnabled(false);
  } else if (audioFound) {
    for (const auto& e : audioList) cmbAudioDevice->AddItem(e.name);
    cmbAudioDevice->SetListIndex(0);
    SelectText(cmbAudioDevice, AudioSelection.name);
  } else {
    cmbAudioDevice->AddItem("(None)");
    cmbAudioDevice->SetListIndex(0);
    cmbAudioDevice->setEnabled(false);
  }
  std::string names(1024, ' ');
  int mode;
  const uint32_t preview = PreviewTarget(picVideo);
  if (AudioChangedByUser) {
    std::vector<char> buffer(names.begin(), names.end());
    buffer.push_back('\0');
    mode = bindings::CoreLib().CheckAVDevice
               ? bindings::CoreLib().CheckAVDevice(preview, picVideo->width(), picVideo->height(), buffer.data())
               : DEVICE_FAILED;
    names.assign(buffer.data(), buffer.size() - 1);
    if (mode == DEVICE_FAILED) {
      ui::MsgBox(Text(modGlobal::HostMode == "PPT" ? "msgDeviceLockedForPPT" : "msgDeviceLocked"), ui::vbOKOnly);
      DeviceLockExit = true;
      Busy = false;
      picDeviceChecking->hide();
      Unload();
      return false;
    }
  } else {
    mode = modConfig::CheckAndResetAVDevice(preview, picVideo->width(), picVideo->height(), names,
                                            AudioSelection.name);
    // The text comes back cut at the library's NUL; untouched blanks mean it wrote none.
    if (names != std::string(1024, ' ')) names.push_back('\0');
  }
  if (mode == DEVICE_FAILED) {
    ui::DoEvents();
    ui::MsgBox(Text("msgNoAudio"), ui::vbOKOnly);
    cmdSave->setEnabled(false);
    return true;
  }
  if (mode == DEVICE_SOUND) {
    SldVolLevel->setEnabled(true);
    if (videoFound) {
      if (chkVideo->Value() == 1) {
        lVideoMsg->SetCaption(Text("msgFailToOpenVideoDevice", "Fail to open video device"));
        chkVideo->setEnabled(false);
        chkVideo->SetValue(0);
        session_.Project().videoSize.clear();
        plat::SettingsStore::Write(kSection, "videoSize", "");
      } else {
        lVideoMsg->SetCaption(Text("msgVideoDeviceNotEnabled", "Video device not enabled"));
      }
    }
    lVideoMsg->show();
  } else if (mode == DEVICE_DV) {
    tmrVideoLost->SetEnabled(true);
    SldVolLevel->blockSignals(true);
    SldVolLevel->SetValue(10);
    SldVolLevel->blockSignals(false);
    lVolumeLevel->setEnabled(false);
    tmrGetVol->SetEnabled(true);
    if (chkVideo->Value() != 1) {
      cmbVideoDevice->setEnabled(false);
      cmbVideoSize->setEnabled(false);
      ShowVideoMsg("msgVideoDeviceNotEnabled", "Video device not enabled");
    } else {
      cmbAudioDevice->setEnabled(false);
    }
    return true;
  } else if (mode == DEVICE_SOUND_AND_WEBCAM) {
    tmrVideoLost->SetEnabled(true);
    SldVolLevel->setEnabled(true);
    if (chkVideo->Value() != 1) ShowVideoMsg("msgVideoDeviceNotEnabled", "Video device not enabled");
  } else {
    return true;
  }
  bool hadMixer = false;
  SwitchNames(names, hadMixer);
  auto sliderQuietly = [this](int v) {
    SldVolLevel->blockSignals(true);
    SldVolLevel->SetValue(v);
    SldVolLevel->blockSignals(false);
  };
  if (!hadMixer) {
    SldVolLevel->setEnabled(false);
    sliderQuietly(0);
    return true;
  }
  const int scale = bindings::CoreLib().GetVolumeScale ? bindings::CoreLib().GetVolumeScale() : -1;
  bool follows = false;
  if (scale >= 0) TestVolumeControl(scale, follows);
  if (follows) {
    sliderQuietly(scale);
    tmrGetVol->SetEnabled(true);
    const std::vector<std::string> list = SwitchNames(names, hadMixer);
    for (size_t i = 0; i < list.size() && i < 2; ++i) {
      Check1[i]->SetCaption(list[i]);
      Check1[i]->blockSignals(true);
      Check1[i]->setCheckState(
          bindings::CoreLib().MixerGet && bindings::CoreLib().MixerGet(static_cast<int32_t>(i)) == 1 ? Qt::Checked
                                                                                                     : Qt::Unchecked);
      Check1[i]->blockSignals(false);
      Check1[i]->show();
    }
  } else {
    ui::MsgBox(Text("msgGetVolumeError"), ui::vbOKOnly);
    SldVolLevel->setEnabled(false);
    sliderQuietly(0);
    tmrGetVol->SetEnabled(true);
  }
  return true;
}

void frmDevice::TestVolumeControl(int level, bool& bResult) {
  bResult = false;
  const bindings::CoreLibrary& core = bindings::CoreLib();
  if (!core.SetVolumeScale || !core.GetVolumeScale) return;
  const int probe = level == 10 ? 9 : level + 1;
  if (core.SetVolumeScale(probe) == 0 || core.GetVolumeScale() != probe) return;
  core.SetVolumeScale(level);
  bResult = true;
}

bool frmDevice::RefreshDevices() {
  lDeviceChecking->SetCaption(Text("lDeviceRefresh", "Refreshing Device ..."));
  picDeviceChecking->show();
  picDeviceChecking->raise();
  picDeviceChecking->repaint();
  if (bindings::CoreLib().CloseAVDevice) bindings::CoreLib().CloseAVDevice();
  if (!CheckDevices()) return false;
  picDeviceChecking->hide();
  return true;
}

void frmDevice::cmbAudioDevice_Click() {
  if (Guarded()) return;
  const std::string t = cmbAudioDevice->Text();
  if (t.empty() || t == AudioSelection.name) return;
  AudioSelection.name = t;
  AudioChangedByUser = true;
  const bool open = RefreshDevices();
  AudioChangedByUser = false;
  (void)open;
}

void frmDevice::cmbVideoDevice_Click() {
  if (Guarded()) return;
  const std::string t = cmbVideoDevice->Text();
  if (t.empty() || t == VideoSelection.name) return;
  VideoSelection.name = t;
  RefreshDevices();
}

void frmDevice::chkVideo_Click() {
  if (Guarded()) return;
  if (chkVideo->Value() == 0) {
    VideoControlsEnabled(false);
    ShowVideoMsg("msgVideoDeviceNotEnabled", "Video device not enabled");
  } else if (VideoOpened) {
    picVideo->show();
    lCamera->setEnabled(true);
    lVideoSize->setEnabled(true);
    cmbVideoSize->setEnabled(true);
    cmbVideoDevice->setEnabled(VideoSelection.kind != "DV");
    lVideoMsg->hide();
  } else {
    lDeviceChecking->SetCaption(Text("lInitVideo", "Initializing video device ..."));
    picDeviceChecking->show();
    picDeviceChecking->raise();
    picDeviceChecking->repaint();
    if (!CheckDevices()) return;
    picDeviceChecking->hide();
  }
}

void frmDevice::tmrVideoLost_Timer() {
  if (Guarded() || !bindings::CoreLib().zqVideoDeviceLost || bindings::CoreLib().zqVideoDeviceLost() != 1) return;
  tmrVideoLost->SetEnabled(false);
  picVideo->hide();
  Busy = true;  // the box changes by itself, not by a click
  chkVideo->SetValue(0);
  Busy = false;
  chkVideo->setEnabled(false);
  ShowVideoMsg("msgFailToOpenVideoDevice", "Fail to open video device");
}

void frmDevice::EnableDeviceControls(bool enable) {
  for (QWidget* w : std::initializer_list<QWidget*>{cmdSave, cmdCancel, cmdRefresh, chkLowVolDetect, cmbAudioDevice,
                                                    chkDunwick, Check1[0], Check1[1]})
    w->setEnabled(enable);
  lAudioQuality->setEnabled(enable && !QualityLocked);
  cmbAudioQuality->setEnabled(enable && !QualityLocked);
  modAPI::EnableCloseButton(this, enable);
}

void frmDevice::SaveDeviceSettings() {
  CProjectFile& project = session_.Project();
  const bool canSetQuality = !MediaHoldsRecording(session_);
  const int q = cmbAudioQuality->ListIndex();
  if (canSetQuality && q >= 0 && q < 3) project.AudioBitRate = kBitRates[q];
  auto write = [](const char* key, const std::string& v) {
    if (!plat::SettingsStore::Write(kSection, key, v)) throw std::runtime_error(std::string("Cannot store ") + key);
  };
  write("audioDevice", AudioSelection.name);
  write("videoDevice", VideoSelection.name);
  write("chkLowVolDetect", chkLowVolDetect->Value() == 1 ? "1" : "0");
  write("chkDunwick", chkDunwick->Value() == 1 ? "1" : "0");
  if (chkVideo->Value() == 1 && !VideoSelection.name.empty()) {
    project.videoSize = VideoSize;
    write("videoSize", VideoSize);
    project.VideoBitRate = "96";
    for (int i = 0; i < 3; ++i)
      if (VideoSize == kVideoSizes[i]) project.VideoBitRate = kVideoBitRates[i];
  } else {
    project.VideoBitRate = "96";
    project.videoSize.clear();
    write("videoSize", "");
  }
  if (canSetQuality && q >= 0 && q < 3) write("audioBitrate", kBitRates[q]);
  std::error_code ec;
  if (std::filesystem::is_regular_file(session_.Folder() + "/" + session_.ProjectFileName(), ec) &&
      !modGlobal::SaveProject(session_))
    throw std::runtime_error("Cannot save the project");
}

void frmDevice::cmdSave_Click() {
  try {
    SaveDeviceSettings();
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbOKOnly, "Device Save Error!");
  }
  Unload();
}

void frmDevice::Form_Unload(bool& cancel) {
  if (test_->Running()) {
    cancel = true;
    return;
  }
  tmrInitDevice->SetEnabled(false);
  tmrGetVol->SetEnabled(false);
  tmrVideoLost->SetEnabled(false);
  if (bindings::CoreLib().CloseAVDevice) bindings::CoreLib().CloseAVDevice();
  test_->DeleteTestFile();
}

}  // namespace recorder
