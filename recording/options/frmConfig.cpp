#include "recording/options/frmConfig.h"

#include <QApplication>
#include <QImage>

#include <charconv>
#include <exception>
#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "appbase/encoded_settings.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/ini_file.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "plat/base/paths.h"
#include "plat/base/win_version.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recording/options/composition_switch.h"
#include "recording/options/preview_target.h"
#include "recording/options/volume_panel.h"

namespace recorder {
namespace {

constexpr const char* kSection = "configure";
constexpr int kVbKeyEscape = 27;
const char* const kFrameRateWords[] = {"best", "high", "medium", "low"};
const char* const kBitRates[] = {"96", "64", "32"};
const char* const kVideoSizes[] = {"160x120", "240x180", "320x240"};
const char* const kVideoBitRates[] = {"96", "192", "320"};

std::string Read(const char* key, const char* def) { return plat::SettingsStore::Read(kSection, key, def); }

// A stored number as the dialog converts it: optional blanks and sign, digits.
bool ParseInt(std::string text, int& out) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (!text.empty() && text.front() == '+') text.erase(text.begin());
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && !text.empty();
}

// A check value from the store; a value that is no check value leaves the box.
void LoadCheck(ui::CheckBox* box, const char* key, const char* def) {
  int v = 0;
  if (ParseInt(Read(key, def), v) && v >= 0 && v <= 2) box->SetValue(v);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

void RightOf(QWidget* w, const QWidget* left, int gap) { w->move(left->x() + left->width() + gap, w->y()); }

std::string ProjectFilePath(const appbase::ProjectSession& session) {
  return session.Folder() + "/" + session.ProjectFileName();
}

}  // namespace

std::string GetThemeServiceState() {
  // There is no desktop-composition service to ask on this system.
  return "noservice";
}

frmConfig::frmConfig(const appbase::ProjectSession& session) : ui::Form("frmConfig"), session_(session) {
  SetCaption("Configure General");
  resize(640, 560);
  auto label = [this](const char* name, const char* text, QWidget* in, int x, int y, int w, int h) {
    auto* l = new ui::Label(this, name, "Label", in);
    l->SetCaption(text);
    l->setGeometry(x, y, w, h);
    return l;
  };
  auto check = [this](const char* name, const char* text, QWidget* in, int x, int y, int w) {
    auto* c = new ui::CheckBox(this, name, "CheckBox", in);
    c->SetCaption(text);
    c->setGeometry(x, y, w, 20);
    return c;
  };
  lFrameRate = label("lFrameRate", "Frame rate:", nullptr, 10, 12, 70, 20);
  cmbFrameRate = new ui::ComboBox(this, "cmbFrameRate");
  cmbFrameRate->setGeometry(0, 10, 90, 22);
  lAudioQuality = label("lAudioQuality", "Audio quality:", nullptr, 0, 12, 90, 20);
  cmbAudioQuality = new ui::ComboBox(this, "cmbAudioQuality");
  cmbAudioQuality->setGeometry(0, 10, 90, 22);
  lAudioQualityHelp = label("lAudioQualityHelp", "?", nullptr, 0, 12, 20, 20);

  framePhoto = new ui::Frame(this, "framePhoto");
  framePhoto->SetCaption("Photo / Video Setting");
  framePhoto->setGeometry(10, 40, 190, 210);
  picPhoto = new ui::PictureBox(this, "picPhoto", "PictureBox", framePhoto);
  picPhoto->setGeometry(15, 20, 160, 120);
  picVideo = new ui::PictureBox(this, "picVideo", "PictureBox", framePhoto);
  picVideo->setGeometry(15, 20, 160, 120);
  lPhoto = label("lPhoto", "Click to change photo picture", framePhoto, 15, 142, 170, 18);
  chkVideo = check("chkVideo", "Video", framePhoto, 15, 162, 70);
  cmbVideoSize = new ui::ComboBox(this, "cmbVideoSize", "ComboBox", framePhoto);
  cmbVideoSize->setGeometry(90, 162, 90, 22);
  chkPreview = check("chkPreview", "Preview video when starting record", framePhoto, 15, 186, 170);

  frameEXE = new ui::Frame(this, "frameEXE");
  frameEXE->SetCaption("Program");
  frameEXE->setGeometry(210, 40, 420, 250);
  chkHardware = check("chkHardware", "Disabled hardware acceleration to record movie (win2000/XP only)", frameEXE, 10,
                      20, 400);
  lEXE = label("lEXE", "F10 to switch Cursor/Pen mode. F11 to open and close white board.", frameEXE, 10, 42, 400,
               18);
  chkEditTitle = check("chkEditTitle", "Input title after recording is stopped", frameEXE, 10, 62, 400);
  chkEnableHotKey = check("chkEnableHotKey", "Enable hotkey (F9, F10, F11, F12)", frameEXE, 10, 84, 400);
  chkHideTool = check("chkHideTool", "Hide toolbar when recording (reappear when pointer moving to the top)",
                      frameEXE, 10, 106, 400);
  chkShowToolBarIndicator = check("chkShowToolBarIndicator", "Show Toolbar indicator", frameEXE, 30, 128, 380);
  chkLayeredWin = check("chkLayeredWin", "Capture layered windows", frameEXE, 30, 150, 380);
  chkCloseGlasswit = check("chkCloseGlasswit", "Close Glasswit effect (Vista / Win7)", frameEXE, 10, 172, 400);
  chkCloseGlasswit->SetValue(1);
  chkSetVolBefRec = check("chkSetVolBefRec", "Show volume setting before recording of a new project", frameEXE, 10,
                          194, 400);
  chkSetVolBefRec->SetValue(1);
  chkPreview->setParent(frameEXE);
  chkPreview->setGeometry(30, 216, 380, 20);

  framePPT = new ui::Frame(this, "framePPT");
  framePPT->SetCaption("Impress");
  framePPT->setGeometry(210, 295, 420, 145);
  lPPT = label("lPPT", "These settings are for slide shows recorded in Impress", framePPT, 10, 18, 400, 18);
  chkAutoRecord = check("chkAutoRecord", "Auto recording after starting presentation", framePPT, 10, 38, 400);
  chkShowRecStatus = check("chkShowRecStatus", "Show Recording Status", framePPT, 10, 58, 400);
  chkSkipPres = check("chkSkipPres", "Skip index when slide changed fast", framePPT, 10, 78, 400);
  chkStartPen = check("chkStartPen", "Start the slide show with the pen", framePPT, 10, 98, 400);
  chkSldRgnOnly = check("chkSldRgnOnly", "Record only the region of the slide", framePPT, 10, 118, 400);

  frameVolume = new ui::Frame(this, "frameVolume");
  frameVolume->SetCaption("Volume");
  frameVolume->setGeometry(10, 255, 190, 255);
  chkLowVolDetect = check("chkLowVolDetect", "Enable low volume detection", frameVolume, 10, 20, 170);
  Slider1 = new ui::Slider(this, "Slider1", "Slider", frameVolume);
  Slider1->setOrientation(Qt::Horizontal);
  Slider1->setRange(0, 10);
  Slider1->setGeometry(10, 45, 170, 24);
  lVolume = label("lVolume", "1. using mic has better quality", frameVolume, 10, 72, 170, 36);
  lVolume->setWordWrap(true);
  InputLevel = new LevelMeter(this, "InputLevel", LevelMeter::Look::Segments, frameVolume);
  InputLevel->setGeometry(10, 112, 168, 14);
  cmdRecord = new ui::CommandButton(this, "cmdRecord", "CommandButton", frameVolume);
  cmdRecord->setGeometry(10, 135, 40, 26);
  cmdStopRecord = new ui::CommandButton(this, "cmdStopRecord", "CommandButton", frameVolume);
  cmdStopRecord->setGeometry(55, 135, 40, 26);
  cmdPlay = new ui::CommandButton(this, "cmdPlay", "CommandButton", frameVolume);
  cmdPlay->setGeometry(100, 135, 40, 26);
  cmdStop = new ui::CommandButton(this, "cmdStop", "CommandButton", frameVolume);
  cmdStop->setGeometry(145, 135, 40, 26);
  cmdRecord->SetCaption("Rec");
  cmdStopRecord->SetCaption("Stop");
  cmdPlay->SetCaption("Play");
  cmdStop->SetCaption("Stop");
  lTimeString = label("lTimeString", "Time", frameVolume, 0, 140, 80, 18);

  Picture1 = new ui::PictureBox(this, "Picture1");
  Picture1->setGeometry(0, 220, 300, 60);
  Picture1->SetBorder(true);
  lCheckVideo = label("lCheckVideo", "Checking Audio / Video Devices ...", Picture1, 10, 20, 280, 20);
  Picture1->hide();

  cmdSave = new ui::CommandButton(this, "cmdSave");
  cmdSave->SetCaption("Save");
  cmdSave->setGeometry(440, 520, 90, 28);
  cmdCancel = new ui::CommandButton(this, "cmdCancel");
  cmdCancel->SetCaption("Cancel");
  cmdCancel->setGeometry(540, 520, 90, 28);

  tmrInitDevice = new ui::Timer(this, "tmrInitDevice", 100, false);
  Timer1 = new ui::Timer(this, "Timer1", 200, false);
  tmrGetRecTime = new ui::Timer(this, "tmrGetRecTime", 100, false);
  tmrGetPlayTime = new ui::Timer(this, "tmrGetPlayTime", 100, false);
  tmrVideoLost = new ui::Timer(this, "tmrVideoLost", 500, false);

  test_ = std::make_unique<AudioTest>(
      AudioTest::Controls{cmdRecord, cmdStopRecord, cmdPlay, cmdStop, lTimeString, tmrGetRecTime, tmrGetPlayTime},
      [this](bool on) { EnableOptionControls(on); });

  tmrInitDevice->OnTimer = [this] { tmrInitDevice_Timer(); };
  Timer1->OnTimer = [this] { Timer1_Timer(); };
  tmrVideoLost->OnTimer = [this] { tmrVideoLost_Timer(); };
  cmdSave->OnClick = [this] { cmdSave_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
  chkHideTool->OnClick = [this] { chkShowToolBarIndicator->setEnabled(chkHideTool->Value() == 1); };
  chkLayeredWin->OnClick = [this] { UpdatePreviewOption(); };
  chkCloseGlasswit->OnClick = [this] { chkCloseGlasswit_Click(); };
  chkVideo->OnClick = [this] { chkVideo_Click(); };
  picPhoto->OnClick = [this] { picPhoto_Click(); };
  Slider1->OnChange = [this] {
    if (bindings::CoreLib().SetVolumeScale) bindings::CoreLib().SetVolumeScale(Slider1->Value());
  };
  lAudioQualityHelp->OnMouseMove = [this](int, int) {
    QFont f = lAudioQualityHelp->font();
    f.setUnderline(true);
    lAudioQualityHelp->setFont(f);
  };
  OnMouseMove = [this](int, int) {
    if (!lAudioQualityHelp->isVisible() || !lAudioQualityHelp->font().underline()) return;
    QFont f = lAudioQualityHelp->font();
    f.setUnderline(false);
    lAudioQualityHelp->setFont(f);
  };
  lAudioQualityHelp->OnClick = [this] {
    ui::MsgBox(modLanguage::GetLangText("frmConfig", "msglAudioQualityHelp",
                                        "Cannot set audio quality if project is not empty."));
    QFont f = lAudioQualityHelp->font();
    f.setUnderline(false);
    lAudioQualityHelp->setFont(f);
  };
}

frmConfig::~frmConfig() = default;

void frmConfig::Form_Load() {
  modLanguage::LoadFormLang(this);
  cmbFrameRate->Clear();
  for (const std::string& line :
       Lines(modLanguage::GetLangText("frmConfig", "frameRateList", "best\r\nhigh\r\nmedium\r\nlow")))
    cmbFrameRate->AddItem(line);
  cmbFrameRate->SetListIndex(-1);  // chosen by the stored level only
  lFrameRate->adjustSize();
  RightOf(cmbFrameRate, lFrameRate, 6);
  lAudioQuality->adjustSize();
  RightOf(lAudioQuality, cmbFrameRate, 30);
  RightOf(cmbAudioQuality, lAudioQuality, 6);
  cmbAudioQuality->Clear();
  for (const std::string& line :
       Lines(modLanguage::GetLangText("frmConfig", "audioQualityList", "best\r\ngood\r\nnormal")))
    cmbAudioQuality->AddItem(line);
  cmbAudioQuality->SetListIndex(-1);
  RightOf(lAudioQualityHelp, cmbAudioQuality, 5);
  Picture1->move((width() - Picture1->width()) / 2, Picture1->y());
  if (plat::WinVersion() < 60) {
    for (QWidget* w : {static_cast<QWidget*>(chkLayeredWin), static_cast<QWidget*>(chkPreview)})
      w->setGeometry(chkCloseGlasswit->x(), w->y(), chkCloseGlasswit->width(), w->height());
  }
  cmdPlay->move(cmdStopRecord->pos());
  cmdStopRecord->move(cmdRecord->pos());
  test_->StackButtons();
  lTimeString->move(cmdStop->x() + cmdStop->width() + 6, lTimeString->y());
  Picture1->show();
  Picture1->raise();
  for (QWidget* w : std::initializer_list<QWidget*>{framePhoto, frameVolume, frameEXE, framePPT, cmdSave, cmdCancel})
    w->setEnabled(false);
  setEnabled(false);
  VideoOpened = false;
  tmrInitDevice->SetEnabled(true);
}

void frmConfig::tmrInitDevice_Timer() {
  tmrInitDevice->SetEnabled(false);
  try {
    LoadOptions();
    IgnoreThemeClick = false;
    RevertingThemeClick = false;
    Picture1->show();
    Picture1->repaint();
    bool ok = true;
    InitConfigDevices(ok);
    if (!ok) {
      Unload();
      return;
    }
    Picture1->hide();
    UpdatePreviewOption();
    for (QWidget* w :
         std::initializer_list<QWidget*>{framePhoto, frameVolume, frameEXE, framePPT, cmdSave, cmdCancel})
      w->setEnabled(true);
    setEnabled(true);
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbOKOnly, "tmrInitDevice_Timer");
    cmdSave->setEnabled(true);
    cmdCancel->setEnabled(true);
    setEnabled(true);
  }
}

void frmConfig::LoadOptions() {
  Loading = true;
  LoadPhoto();
  AudioSelection.name = Read("audioDevice", "");
  VideoSelection.name = Read("videoDevice", "");

  cmbVideoSize->Clear();
  for (const char* s : kVideoSizes) cmbVideoSize->AddItem(s);
  cmbVideoSize->SetListIndex(0);
  chkVideo->SetValue(1);
  int sizeItem = -1;
  for (int i = 0; i < 3; ++i)
    if (session_.Project().videoSize == kVideoSizes[i]) sizeItem = i;
  if (sizeItem >= 0) {
    cmbVideoSize->SetListIndex(sizeItem);
  } else {
    chkVideo->SetValue(0);
    chkPreview->SetValue(0);
    cmbVideoSize->setEnabled(false);
  }
  chkVideo->setEnabled(false);
  cmbVideoSize->setEnabled(false);

  LoadCheck(chkLowVolDetect, "chkLowVolDetect", "1");
  LoadCheck(chkEditTitle, "chkEditTitle", "1");
  LoadCheck(chkEnableHotKey, "chkEnableHotKey", "1");
  LoadCheck(chkHideTool, "chkHideTool", "0");
  LoadCheck(chkShowToolBarIndicator, "chkShowToolBarIndicator", "0");
  chkShowToolBarIndicator->setEnabled(chkHideTool->Value() == 1);
  LoadCheck(chkSetVolBefRec, "chkSetVolBefRec", "1");
  LoadCheck(chkHardware, "chkHardware", "0");
  LoadCheck(chkLayeredWin, "chkLayeredWin", "0");
  if (session_.Project().VideoPreview == "1") chkPreview->SetValue(1);
  LoadThemeSwitches();
  LoadCheck(chkStartPen, "chkStartPen", "0");
  LoadCheck(chkShowRecStatus, "chkShowRecStatus", "0");
  LoadCheck(chkSkipPres, "chkSkipPres", "0");
  LoadCheck(chkAutoRecord, "chkAutoRecord", "0");
  LoadCheck(chkSldRgnOnly, "chkSldRgnOnly", "1");

  const std::string level = Read("frameRateLevel", "medium");
  for (int i = 0; i < 4; ++i)
    if (level == kFrameRateWords[i]) cmbFrameRate->SetListIndex(i);

  const bindings::CoreLibrary& core = bindings::CoreLib();
  audioLocked_ = plat::IsFile(session_.MediaFile()) && core.IsEmptyProject &&
                 core.IsEmptyProject(session_.MediaFile().c_str()) == 0;
  std::string rateText;
  if (audioLocked_) {
    rateText = bindings::CoreLib().GetAudioBitrate ? std::to_string(bindings::CoreLib().GetAudioBitrate(session_.MediaFile().c_str())) : "";
    lAudioQuality->setEnabled(false);
    cmbAudioQuality->setEnabled(false);
    lAudioQualityHelp->setToolTip(QString::fromStdString(modLanguage::GetLangText(
        "frmConfig", "msglAudioQualityHelp", "you cannot set audio quality if project is not empty.")));
    lAudioQualityHelp->show();
  } else {
    rateText = Read("audioBitrate", "32");
    lAudioQualityHelp->hide();
  }
  int rate = 0;
  if (ParseInt(rateText, rate)) cmbAudioQuality->SetListIndex(rate == 96 ? 0 : rate == 64 ? 1 : 2);
  Loading = false;
}

void frmConfig::LoadThemeSwitches() {
  chkCloseGlasswit->setEnabled(false);
  const int win = plat::WinVersion();
  if (win == 60 || win == 61) {
    chkHardware->setEnabled(false);
    chkHardware->SetValue(0);
    const std::string state = GetThemeServiceState();
    if (state != "noservice") chkCloseGlasswit->setEnabled(true);
    if (state == "Running") {
      plat::SettingsStore::Write(kSection, "GlasswitState", "1");
      IgnoreThemeClick = chkCloseGlasswit->Value() != 0;  // only a change clicks
      chkCloseGlasswit->SetValue(0);
    } else if (state != "noservice") {
      plat::SettingsStore::Write(kSection, "GlasswitState", "0");
    }
    if (chkCloseGlasswit->Value() == 0) {
      chkLayeredWin->SetValue(1);
      chkLayeredWin->setEnabled(false);
    }
  } else if (win >= 62) {
    for (ui::CheckBox* c : {chkHardware, chkCloseGlasswit, chkLayeredWin}) {
      c->setEnabled(false);
      if (c == chkCloseGlasswit && c->Value() != 1) IgnoreThemeClick = true;
      c->SetValue(1);
    }
  }
}

std::string frmConfig::SaveOptions() {
  auto write = [](const char* key, const std::string& value) {
    return plat::SettingsStore::Write(kSection, key, value) ? std::string()
                                                            : std::string("Cannot store ") + key;
  };
  auto checkText = [](const ui::CheckBox* c) { return std::to_string(c->Value()); };
  std::string err;
  if (plat::IsFile(ProjectFilePath(session_))) {
    CProjectFile& project = session_.Project();
    // A photo that could not be copied is reported; the other options are still saved.
    if (const std::string photoErr = SavePhoto(); !photoErr.empty()) ui::MsgBox(photoErr, ui::vbOKOnly);
    project.VideoPreview = chkPreview->Value() == 1 ? "1" : "0";
    std::string size;
    if (chkVideo->Value() == 1) {
      const int i = cmbVideoSize->ListIndex();
      if (i >= 0 && i < 3) {
        size = kVideoSizes[i];
        project.VideoBitRate = kVideoBitRates[i];
      }
    }
    project.videoSize = size;
    if (!(err = write("videoSize", size)).empty()) return err;
    const int q = cmbAudioQuality->ListIndex();
    if (!audioLocked_ && q >= 0 && q < 3) project.AudioBitRate = kBitRates[q];
    if (!modGlobal::SaveProject(session_)) return "Cannot save the project " + ProjectFilePath(session_);
  }
  if (!(err = write("audioDevice", AudioSelection.name)).empty()) return err;
  if (!(err = write("videoDevice", VideoSelection.name)).empty()) return err;
  for (ui::CheckBox* c : {chkLowVolDetect, chkEditTitle, chkEnableHotKey, chkHideTool, chkShowToolBarIndicator,
                          chkSetVolBefRec, chkHardware})
    if (!(err = write(c->objectName().toUtf8().constData(), checkText(c))).empty()) return err;
  if (bindings::CoreLib().SetHardAcceleration)
    bindings::CoreLib().SetHardAcceleration(chkHardware->Value() == 1 ? 5 : 0);
  if (!(err = write("chkLayeredWin", chkCloseGlasswit->Value() == 0 ? "0" : checkText(chkLayeredWin))).empty())
    return err;
  for (ui::CheckBox* c : {chkStartPen, chkShowRecStatus, chkSkipPres, chkAutoRecord, chkSldRgnOnly})
    if (!(err = write(c->objectName().toUtf8().constData(), checkText(c))).empty()) return err;
  const int f = cmbFrameRate->ListIndex();
  if (f >= 0 && f < 4 && !(err = write("frameRateLevel", kFrameRateWords[f])).empty()) return err;
  const int q = cmbAudioQuality->ListIndex();
  if (!audioLocked_ && q >= 0 && q < 3 && !(err = write("audioBitrate", kBitRates[q])).empty()) return err;
  return {};
}

void frmConfig::cmdSave_Click() {
  const std::string err = SaveOptions();
  if (!err.empty()) ui::MsgBox(err, ui::vbOKOnly, "Save configure error!");
  Unload();
}

void frmConfig::cmdCancel_Click() { Unload(); }

void frmConfig::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode != kVbKeyEscape) return;
  handled = true;
  cmdCancel_Click();
}

void frmConfig::Form_Unload(bool& cancel) {
  if (test_->Running()) {
    cancel = true;
    return;
  }
  tmrInitDevice->SetEnabled(false);
  Timer1->SetEnabled(false);
  tmrVideoLost->SetEnabled(false);
  if (bindings::CoreLib().CloseAVDevice) bindings::CoreLib().CloseAVDevice();
  test_->DeleteTestFile();
}

void frmConfig::EnableOptionControls(bool bEnable) {
  for (QWidget* w : std::initializer_list<QWidget*>{framePhoto, frameEXE, framePPT, cmbFrameRate, cmdSave,
                                                    cmdCancel, chkLowVolDetect})
    w->setEnabled(bEnable);
  lAudioQuality->setEnabled(bEnable && !audioLocked_);
  cmbAudioQuality->setEnabled(bEnable && !audioLocked_);
  modAPI::EnableCloseButton(this, bEnable);
}

void frmConfig::UpdatePreviewOption() {
  if (chkVideo->Value() == 1 && chkVideo->isEnabled() && chkCloseGlasswit->Value() == 1 &&
      chkLayeredWin->Value() == 0) {
    chkPreview->setEnabled(true);
  } else {
    chkPreview->SetValue(0);
    chkPreview->setEnabled(false);
  }
}

void frmConfig::ShowPhotoBox(bool show) {
  picPhoto->setVisible(show);
  picVideo->setVisible(!show);
  cmbVideoSize->setEnabled(!show);
}

void frmConfig::InitConfigDevices(bool& bResult) {
  bResult = true;
  Slider1->setEnabled(true);
  chkVideo->setEnabled(true);
  Timer1->SetEnabled(false);
  tmrVideoLost->SetEnabled(false);
  ShowPhotoBox(chkVideo->Value() != 1);
  const bindings::CoreLibrary& core = bindings::CoreLib();
  if (!core.zqResetAVDevice || core.zqResetAVDevice() == 0) {
    ui::MsgBox("ResetAVDevice Error!");
    return;
  }
  modConfig::DeviceList audioList, videoList;
  modConfig::GetDeviceList(audioList, "audio");
  modConfig::GetDeviceList(videoList, "video");
  if (videoList.empty() || videoList[0].name.empty()) {
    chkVideo->setEnabled(false);
    const bool wasLoading = Loading;
    Loading = true;  // not the user's click
    chkVideo->SetValue(0);
    Loading = wasLoading;
    ShowPhotoBox(true);
  }
  bool audioOnly = true;
  if (chkVideo->Value() == 1 || VideoOpened) {
    audioOnly = false;
    VideoOpened = true;
  }
  modConfig::SelectAVDevice(audioOnly, false, VideoSelection, AudioSelection, videoList, audioList);
  std::string names(1024, ' ');
  const int mode = modConfig::CheckAndResetAVDevice(PreviewTarget(picVideo), 160, 120, names, AudioSelection.name);
  if (mode == DEVICE_FAILED) {
    Picture1->hide();
    ui::DoEvents();
    ui::MsgBox(modLanguage::GetLangText("frmConfig", "msgNoAudio"));
    bResult = false;
    return;
  }
  if (mode == DEVICE_DV || mode == DEVICE_SOUND_AND_WEBCAM) tmrVideoLost->SetEnabled(true);
  if (mode == DEVICE_DV) {
    Slider1->setEnabled(false);
    Slider1->SetValue(0);
    Timer1->SetEnabled(true);
    return;
  }
  if (mode != DEVICE_SOUND && mode != DEVICE_SOUND_AND_WEBCAM) return;
  if (mode == DEVICE_SOUND && chkVideo->Value() == 1) {
    ui::MsgBox(modLanguage::GetLangText("frmDevice", "msgFailToOpenVideoDevice", "Fail to open video device"));
    const bool wasLoading = Loading;
    Loading = true;
    chkVideo->SetValue(0);
    Loading = wasLoading;
    ShowPhotoBox(true);
  }
  const int volume = bindings::CoreLib().GetVolumeScale ? bindings::CoreLib().GetVolumeScale() : -1;
  bool follows = false;
  if (volume >= 0) TestVolumeControl(volume, follows);
  if (follows) {
    Slider1->blockSignals(true);  // showing the volume is no change of it
    Slider1->SetValue(volume);
    Slider1->blockSignals(false);
  } else {
    std::string text = modLanguage::GetLangText("frmConfig", "msgGetVolumeError");
    text = LineBreaks(text);
    lVolume->SetCaption(text);
    ui::SetForeColor(lVolume, 255);
    lVolume->setGeometry(InputLevel->x(), lVolume->y(), Slider1->x() + Slider1->width() - InputLevel->x(),
                         lVolume->height());
    Slider1->setEnabled(false);
    Slider1->blockSignals(true);
    Slider1->SetValue(0);
    Slider1->blockSignals(false);
  }
  Timer1->SetEnabled(true);
}

void frmConfig::TestVolumeControl(int level, bool& bResult) {
  bResult = false;
  const bindings::CoreLibrary& core = bindings::CoreLib();
  if (!core.SetVolumeScale || !core.GetVolumeScale) return;
  const int probe = level == 10 ? 9 : level + 1;
  if (core.SetVolumeScale(probe) == 0) return;
  if (core.GetVolumeScale() != probe) return;
  core.SetVolumeScale(level);
  bResult = true;
}

void frmConfig::tmrVideoLost_Timer() {
  if (Picture1->isVisible() || !bindings::CoreLib().zqVideoDeviceLost || bindings::CoreLib().zqVideoDeviceLost() != 1)
    return;
  tmrVideoLost->SetEnabled(false);
  // Told only while the camera is shown; unticked it just cannot come back.
  if (chkVideo->Value() == 1)
    ui::MsgBox(modLanguage::GetLangText("frmDevice", "msgFailToOpenVideoDevice", "Fail to open video device"));
  const bool wasLoading = Loading;
  Loading = true;  // not the user's click
  chkVideo->SetValue(0);
  Loading = wasLoading;
  chkVideo->setEnabled(false);
  ShowPhotoBox(true);
  UpdatePreviewOption();
}

void frmConfig::Timer1_Timer() {
  InputLevel->SetLevel(bindings::CoreLib().GetAudioVolume ? bindings::CoreLib().GetAudioVolume() : 0);
}

void frmConfig::chkVideo_Click() {
  if (Picture1->isVisible() || Loading || !chkVideo->isEnabled()) return;
  if (chkVideo->Value() == 1 && !VideoOpened) {
    lCheckVideo->SetCaption(modLanguage::GetLangText("frmConfig", "lInitVideo", "Initializing video device ..."));
    Picture1->show();
    Picture1->repaint();
    bool ignored = true;
    InitConfigDevices(ignored);
    Picture1->hide();
    Picture1->repaint();
  } else {
    ShowPhotoBox(chkVideo->Value() != 1);
  }
  UpdatePreviewOption();
}

void frmConfig::chkCloseGlasswit_Click() {
  if (IgnoreThemeClick) {
    IgnoreThemeClick = false;
    return;
  }
  if (RevertingThemeClick) {
    RevertingThemeClick = false;
    return;
  }
  std::string msg;
  if (chkCloseGlasswit->Value() == 1) {
    RunGlasswit("stop");
    int state = 0;
    if (!ParseInt(Read("GlasswitState", "0"), state)) state = -1;
    if (state == 0) {
      chkLayeredWin->setEnabled(true);
      chkLayeredWin->SetValue(0);
      msg = modLanguage::GetLangText("frmConfig", "msgGlasswitChanged", "Change Glasswit State successfully!");
    } else {
      RevertingThemeClick = true;
      chkCloseGlasswit->SetValue(0);
      msg = modLanguage::GetLangText("frmConfig", "msgCloseGlasswitFail", "Glasswit failed to stop");
    }
  } else {
    RunGlasswit("start");
    int state = 1;
    if (!ParseInt(Read("GlasswitState", "1"), state)) state = -1;
    if (state == 1) {
      chkLayeredWin->SetValue(1);
      chkLayeredWin->setEnabled(false);
      msg = modLanguage::GetLangText("frmConfig", "msgGlasswitChanged", "Change Glasswit State successfully!");
    } else {
      RevertingThemeClick = true;
      chkCloseGlasswit->SetValue(1);
      msg = modLanguage::GetLangText("frmConfig", "msgStartGlasswitFail", "Glasswit failed to start");
    }
  }
  ui::MsgBox(msg, ui::vbOKOnly);
  UpdatePreviewOption();
}

void frmConfig::LoadPhoto() {
  std::string path = plat::PathInFolder(session_.Folder(), session_.Project().PhotoFile);
  if (path.empty() || !plat::IsFile(path))
    path = plat::ProgramFolder() + "/encfiles/photo.gif";
  QImage img(QString::fromStdString(path));
  picPhoto->SetPicture(img.isNull() ? QImage() : img.scaled(picPhoto->size()));
  PhotoDialogFile = path;
}

void frmConfig::picPhoto_Click() {
  std::error_code ec;
  if (!std::filesystem::is_directory(session_.Folder(), ec)) {
    ui::MsgBox("Can't set photo since no presentation exists");
    return;
  }
  const std::string remembered = PhotoDialogFile;
  ui::FileDialogOptions opts;
  const std::string stored = modEncoder::GetEncodedSetting(kSection, "photoPath", "");
  opts.initDir = stored.empty() ? std::string() : std::filesystem::path(stored).parent_path().string();
  opts.filter = "Logo (*.gif, *.jpg)|*.gif;*.jpg;";
  opts.title = "Select a photo file (160x120)";
  const bool chosen = ui::ShowOpen(opts);
  if (chosen && plat::IsFile(opts.fileName)) {
    QImage img(QString::fromStdString(opts.fileName));
    if (img.width() != 160 || img.height() != 120) ui::MsgBox(modLanguage::GetLangText("frmConfig", "msgImageSize"));
    picPhoto->SetPicture(img.isNull() ? QImage() : img.scaled(picPhoto->size()));
    modEncoder::SaveEncodedSetting(kSection, "photoPath", opts.fileName);
    PhotoDialogFile = opts.fileName;
  } else {
    if (chosen && !opts.fileName.empty()) ui::MsgBox("\"" + opts.fileName + "\" does not exist!");
    PhotoDialogFile = remembered;
  }
}

std::string frmConfig::SavePhoto() {
  CProjectFile& project = session_.Project();
  const std::string current = plat::PathInFolder(session_.Folder(), project.PhotoFile);
  if (!current.empty() && PhotoDialogFile == current) return {};
  const std::string ext = std::filesystem::path(PhotoDialogFile).extension().string();
  const std::string name = "photo" + (ext.empty() ? std::string(".") : ext);
  // A photo that did not arrive in the project must not be named there.
  if (!modGlobal::CopyFileTo(PhotoDialogFile, session_.Folder() + "/" + name))
    return "Cannot copy the photo " + PhotoDialogFile;
  project.PhotoFile = name;
  return {};
}

}  // namespace recorder
