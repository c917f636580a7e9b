#include "recorder/frmMainBar.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include <QColor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>

#include "appbase/capture_monitor.h"
#include "appbase/config.h"
#include "appbase/display_modes.h"
#include "appbase/file_ops.h"
#include "appbase/frmStatus.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_helpers.h"
#include "appbase/time_text.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/desktop_windows.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/stock_icons.h"
#include "recorder/auto_hide.h"
#include "recorder/bar_hook.h"
#include "recorder/bar_menu_tree.h"
#include "recording/area/frmAreaSetting.h"
#include "recording/area/frmRecRgn.h"
#include "recording/keep_awake.h"
#include "recording/level_meter.h"
#include "recording/modEncoder.h"
#include "recording/recorder_core.h"
#include "recording/recorder_state.h"
#include "shared/projects/editor_globals.h"

namespace recorder {
namespace {

frmMainBar* g_theBar = nullptr;
constexpr const char* kSection = "frmMainBar";
constexpr const char* kToken = "tokens\\Brivanta";

// The toolbar's pictures by their image keys: the desktop theme's names,
// with our own pictures behind them.
const std::pair<const char*, ui::StockName> kBarPictures[] = {
    {"record", {"media-record", "record"}},
    {"recording", {"media-playback-stop", "recording"}},
    {"audio", {"audio-input-microphone", "audio"}},
    {"audio_muted", {"microphone-sensitivity-muted", "audio_muted"}},
    {"webcam", {"camera-disabled", "webcam"}},
    {"webcam_on", {"camera-web", "webcam_on"}},
    {"whiteboard", {"x-office-drawing", "whiteboard"}},
    {"pen", {"document-edit", "pen"}},
    {"cut", {"edit-cut", "cut"}},
    {"selection", {"edit-select-all", "selection"}},
    {"dropdown", {"open-menu", "dropdown"}},
};

// Whether path lies inside root (both made canonical first).
bool LiesUnder(const std::string& path, const std::string& root) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const auto r = std::filesystem::weakly_canonical(root, ec);
  if (ec || r.empty()) return false;
  auto rel = p.lexically_relative(r);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

// One file by its canonical path: case matters, links and "." do not.
bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(a, ea);
  const auto cb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

}  // namespace

frmMainBar* TheBar() { return g_theBar; }

frmMainBar::frmMainBar(const appbase::ProjectSession& session)
    : Toolbar1(this, "Toolbar1"),
      ImageList1(this, "ImageList1"),
      picStatus(this, "picStatus"),
      lStatus(this, "lStatus", "UniLabel", &picStatus),
      WaveInVol(this, "WaveInVol", LevelMeter::Look::Columns, &picStatus),
      LineWaveInVol(&picStatus),
      popMenu(this),
      tmrTouch(this, "tmrTouch", 20000, false),
      tmrLowVolTest(this, "tmrLowVolTest", 200, false),
      Timer_waveInTest(this, "Timer_waveInTest", 200, false),
      Timer_RecStatus(this, "Timer_RecStatus", 200, false),
      tmrFadeIn(this, "tmrFadeIn", 40, false),
      tmrFadeOut(this, "tmrFadeOut", 40, false),
      tmrCheckCursor(this, "tmrCheckCursor", 500, false),
      session_(session) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // The bar is hardly ever the active window: its buttons explain themselves anyway.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  MoveTw(0, 0, 4830, 2820);
  for (const auto& [key, name] : kBarPictures) ImageList1.Add(key, ui::StockPicture(name, 24, 24));
  // The status field behind the running time is ours on every desktop.
  ImageList1.Add("status", ui::OwnIcon("status").pixmap(QSize(120, 24)));
  Toolbar1.SetImageList(&ImageList1);
  for (const char* key : {"record", "txtStatus", "audio", "webcam", "whiteboard", "pen", "cut", "selection", "dropdown"})
    Toolbar1.AddButton(key, "", std::string(key) == "txtStatus" ? "status" : key);
  Toolbar1.setIconSize(QSize(24, 24));
  Toolbar1.OnButtonClick = [this](const std::string& key) { Toolbar1_ButtonClick(key); };
  tmrTouch.OnTimer = [this] { tmrTouch_Timer(); };
  tmrLowVolTest.OnTimer = [this] { tmrLowVolTest_Timer(); };
  Timer_waveInTest.OnTimer = [this] { Timer_waveInTest_Timer(); };
  Timer_RecStatus.OnTimer = [this] { Timer_RecStatus_Timer(); };
  tmrCheckCursor.OnTimer = [this] { tmrCheckCursor_Timer(); };
  tmrFadeIn.OnTimer = [this] { tmrFadeIn_Timer(); };
  tmrFadeOut.OnTimer = [this] { tmrFadeOut_Timer(); };
  lStatus.setWordWrap(false);  // one line, as wide as the place it was given
  menus_ = std::make_unique<BarMenuTree>(this, &popMenu);
  ui::SetSkipTaskbar(this, true);  // no task-bar button but while a dialog of its own is open
  InstallStatusDrag(*this);
  g_theBar = this;
  SetMainBar(this);
}

frmMainBar::~frmMainBar() {
  if (g_theBar != this) return;
  g_theBar = nullptr;
  SetMainBar(nullptr);
}

QAction* frmMainBar::RecordButton() const {
  QAction* b = Toolbar1.Button("record");
  return b ? b : Toolbar1.Button("stop");
}

void frmMainBar::SetRecordImage(int image) {
  if (QAction* b = RecordButton()) b->setIcon(QIcon(ImageList1.Picture(image == 2 ? "recording" : "record")));
}

int frmMainBar::GetToolbarWidth() const {
  // The toolbar's own measure, margins and spacing included: any narrower and
  // its last buttons go behind an overflow arrow.
  if (QLayout* l = Toolbar1.layout()) l->invalidate();
  return ui::PixelsToTwipsX(Toolbar1.sizeHint().width());
}

void frmMainBar::ShowLayout(bool recording) {
  for (const char* key : {"whiteboard", "pen", "cut"})
    if (QAction* b = Toolbar1.Button(key)) b->setVisible(recording);
  for (const char* key : {"selection", "dropdown", "audio", "webcam"})
    if (QAction* b = Toolbar1.Button(key)) b->setVisible(!recording);
  const int widthTw = GetToolbarWidth();
  Toolbar1.resize(ui::TwipsToPixelsX(widthTw), Toolbar1.height());
  MoveTw(LeftTw(), TopTw(), widthTw, HeightTw());
}

void frmMainBar::LayoutBar() {
  const int px = ui::TwipsPerPixelX();
  // The status place is as wide as the longest status: a count with the
  // project's length, or the running time.
  const QFontMetrics fm(lStatus.font());
  const int statusW = std::max(fm.horizontalAdvance(" 999 / 88:88:88"), fm.horizontalAdvance(" Rec 88:88:88")) +
                      2 * fm.averageCharWidth();
  const auto buttons = Toolbar1.Buttons();
  QWidget* first = buttons.size() > 0 ? Toolbar1.widgetForAction(buttons[0]) : nullptr;
  QWidget* second = buttons.size() > 1 ? Toolbar1.widgetForAction(buttons[1]) : nullptr;
  if (second) second->setFixedWidth(statusW);
  const int barH = Toolbar1.sizeHint().height();
  const int widthTw = GetToolbarWidth();
  Toolbar1.setGeometry(0, 0, ui::TwipsToPixelsX(widthTw), barH);
  if (QLayout* l = Toolbar1.layout()) l->activate();
  // Over the place the toolbar gave the second button, one text line high.
  const int left = second ? second->x() : (first ? first->sizeHint().width() : 32);
  const int textH = std::max(barH / 2, fm.height() + 2);
  picStatus.setGeometry(left, 0, statusW - 1, barH);
  lStatus.setGeometry(0, 1, picStatus.width(), textH);
  WaveInVol.setGeometry(1, textH + 1, lStatus.width() - 2, std::max(3, barH - textH - 5));
  LineWaveInVol.setGeometry(1, barH - 3, WaveInVol.width(), 1);
  ui::SetBackColor(&WaveInVol, 0);
  picStatus.raise();
  MoveTw((modGlobal::GetMonitorWidth(0, 1) - widthTw) / 2, 0, widthTw, (barH + 2) * ui::TwipsPerPixelY());
  (void)px;
}

void frmMainBar::SetToolbarStatus() {
  CProjectFile& project = modGlobal::CurrentProject();
  IndexCount = static_cast<int32_t>(project.IndexItem.size());
  const std::string& media = modGlobal::MediaFile;
  int32_t length = 0;
  if (CallOr(bindings::CoreLib().IsEmptyProject, 1, media.c_str()) == 0 && plat::IsFile(media))
    length = std::max(0, CallOr(bindings::CoreLib().GetLength, 0, media.c_str()));
  // Halves go to the even second.
  const auto seconds = static_cast<uint32_t>(std::nearbyint(length / 1000.0));
  lStatus.SetCaption(" " + std::to_string(IndexCount) + " / " + modGlobal::FormatSeconds(seconds));
  lStatus.setToolTip(QString::fromStdString(project.title + " - (" + media + ")"));
  BarMenuTree& m = Menus();
  if (m.mnuExit.Caption() == "Exit Remote Desktop") return;
  // The wording without a language file is ours.
  if (IndexCount == 0)
    m.mnuSaveAs.SetCaption(modLanguage::GetLangText(kSection, "mnuSetPath", "Set Project Path"));
  else if (modGlobal::bNewProject)
    m.mnuSaveAs.SetCaption(modLanguage::GetLangText(kSection, "mnuSave", "Save Project"));
  else
    m.mnuSaveAs.SetCaption(modLanguage::GetLangText(kSection, "mnuSaveAs", "Save Project As"));
  const bool on = IndexCount != 0;
  // What works on a recording waits for the first index item.
  for (ui::Menu* e : {&m.mnuEdit, &m.mnuAdvEdit, &m.mnuUpload, &m.mnuCompress, &m.mnuPreview, &m.mnuPublish,
                      &m.mnuYtUpload})
    e->SetEnabled(on);
}

void frmMainBar::UpdateWaveInTest() {
  int level = CallOr(bindings::CoreLib().GetAudioVolume, 0);
  modLevel::DrawLevelMeter(WaveInVol, level);
}

void frmMainBar::Form_Load() {
  // Each step stands alone: one that fails leaves the others to run.
  auto step = [](const char* name, auto&& fn) {
    try {
      modDebug::DebugStep = name;
      fn();
    } catch (...) {
    }
  };
  step("lang", [&] {
    FirstWaveInTest = true;
    if (modGlobal::bNewProject) modGlobal::CreatedProjectFile = modGlobal::MediaFile;
    modLanguage::LoadFormLang(this);
    Menus().KeepCaptionsWithoutText();
  });
  step("title", [&] {
    setWindowTitle("BrivantaWin");
    plat::SetWindowText(hWnd(), "BrivantaWin");
    plat::PublishWindow(hWnd());
  });
  step("monitors", [&] {
    modGlobal::CaptureMonitor = 0;
    modGlobal::GetMonitorResolutions(0);
    StartScreenWidth = modGlobal::GetMonitorWidth(0, 3);
    StartScreenHeight = modGlobal::GetMonitorHeight(0, 3);
    modGlobal::CountMonitors();
    using namespace modGlobal;
    // The screen already runs at the recommended mode, which is also the largest.
    const bool atBest = MaxModeWidth == RecommendedWidth && MaxModeHeight == RecommendedHeight &&
                        MaxModeWidth == StartScreenWidth && MaxModeHeight == StartScreenHeight;
    Menus().mnuChangeRes.SetVisible(!(MonitorCount > 1 || atBest));
  });
  step("buttons", [&] {
    ShowLayout(false);
    SetToolbarStatus();
    for (const char* key : {"record", "audio", "webcam", "selection", "whiteboard", "pen", "cut", "dropdown"})
      if (QAction* b = Toolbar1.Button(key))
        b->setToolTip(QString::fromStdString(modLanguage::GetLangText(kSection, std::string(key) + "_tooltip")));
  });
  step("layout", [&] { LayoutBar(); });
  step("awake", [&] { keepAwake::Hold(); });
  step("hotkey", [&] {
    CallOr(bindings::HookLib().EnableHotKey, 1,
           static_cast<int32_t>(std::stoi(plat::SettingsStore::Read("configure", "chkEnableHotKey", "1"))));
  });
  step("hook", [&] { modHook::StartMessageHook(hWnd()); });
  step("meter", [&] {
    RecordStartDone = false;
    StartLevelMeter(false);
  });
  step("devices", [&] { UpdateDeviceButtons(); });
  step("touch", [&] {
    tmrTouch_Timer();
    tmrTouch.SetEnabled(true);
  });
}

void frmMainBar::Form_Unload(bool& cancel) {
  auto step = [](auto&& fn) {
    try {
      fn();
    } catch (...) {
    }
  };
  // A bar closed while it records (Alt+F4, the session's end) stops first,
  // as its Stop button does, so that the running take is saved into the
  // project; while a start or a stop is under way the bar stays.
  if (modGlobal::IsRecording) {
    if (!RecordStartDone || modGlobal::IsStopping) {
      cancel = true;
      return;
    }
    StopWinRecord();
    if (modGlobal::IsRecording) {
      cancel = true;
      return;
    }
  }
  // Only a project this run made, never saved and still without a recording,
  // is thrown away.
  std::string discard;
  if (modGlobal::bNewProject && IndexCount == 0 && SameFile(modGlobal::CreatedProjectFile, modGlobal::MediaFile))
    discard = modGlobal::MediaFile;
  SavedFromFile.clear();
  if (!AskSave()) {
    cancel = true;
    return;
  }
  // Saved by the question just asked: the copy is the project now, and the
  // first file of this run's new project goes as the discard rule says.
  if (discard.empty() && !SavedFromFile.empty() && SameFile(SavedFromFile, modGlobal::CreatedProjectFile))
    discard = SavedFromFile;
  step([&] {
    if (modGlobal::RegionFrameLoaded) RecRgnForm().Unload();
    if (modGlobal::AreaDialogOpen) AreaSettingForm().Unload();
  });
  step([&] { modHook::StopMessageHook(hWnd()); });
  step([&] { StopLevelMeter(); });
  step([&] {
    CallOr(bindings::CoreLib().DeleteCanvas, 0);
    CallOr(bindings::CoreLib().DeleteWhiteboard, 0);
  });
  step([&] {
    // A form may delete itself, or others, as it unloads.
    std::vector<QPointer<ui::Form>> forms;
    const std::vector<ui::Form*> loaded = ui::Forms();
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) forms.emplace_back(*it);
    for (const QPointer<ui::Form>& f : forms)
      if (f && f != this) f->Unload();
  });
  step([&] {
    // Only a working folder of our own root is removed with its contents.
    const std::string& folder = modGlobal::ProjectFolder;
    if (!folder.empty() && LiesUnder(folder, plat::TempFolder()) &&
        plat::FileNameOf(folder).rfind("_zqproj_", 0) == 0)
      modGlobal::RemoveFolder(folder);
  });
  step([&] {
    if (!discard.empty()) modGlobal::RemoveFile(discard);
  });
  step([&] { keepAwake::Release(); });
  step([&] {
    plat::SettingsStore::Write(kToken, "project", "");
    plat::SettingsStore::Write(kToken, "touchtime", "0");
  });
}

void frmMainBar::StartLevelMeter(bool bQuiet) {
  if (!bQuiet) {
    StatusForm().lStatus.SetCaption(modLanguage::GetLangText(kSection, "msgCheckAudio", "Checking audio device ..."));
    StatusForm().Show(false);
    ui::DoEvents();
  }
  plat::Sleep(100);
  CallOr(bindings::CoreLib().zqResetAVDevice, 0);
  auto noAudio = [&] {
    if (!bQuiet) ui::MsgBox(modLanguage::GetLangText("frmConfig", "msgNoAudio"), ui::vbOKOnly, modLanguage::kProductName);
  };
  if (modConfig::SetupAVDevice(true) < 0) {
    StatusForm().Unload();
    noAudio();
    return;
  }
  char names[1024] = {};
  if (CallOr(bindings::CoreLib().CheckAVDevice, DEVICE_FAILED, 0u, 160, 120, names) != DEVICE_FAILED)
    Timer_waveInTest.SetEnabled(true);
  else
    noAudio();
  if (!bQuiet) StatusForm().Unload();
}

void frmMainBar::StopLevelMeter() {
  Timer_waveInTest.SetEnabled(false);
  plat::Sleep(100);
  CallOr(bindings::CoreLib().CloseAVDevice, 0);
  plat::Sleep(50);
}

void frmMainBar::tmrTouch_Timer() {
  plat::SettingsStore::Write(kToken, "touchtime", std::to_string(plat::GetTickCount31()));
}

void frmMainBar::tmrLowVolTest_Timer() {
  if (!modEncoder::CheckLowVolume(false, 50, 5)) tmrLowVolTest.SetEnabled(false);
}

void frmMainBar::Timer_waveInTest_Timer() {
  if (modGlobal::AreaDialogOpen) return;
  UpdateWaveInTest();
  WaveInCheckTick = (WaveInCheckTick + 1) % 10;
  if (isVisible() && (WaveInCheckTick == 0 || FirstWaveInTest)) {
    FirstWaveInTest = false;
    KeepOnTop();
  }
}

// The offscreen platform of the tests has no window order.
void frmMainBar::KeepOnTop() {
  if (QGuiApplication::platformName() != "offscreen") raise();
}

void frmMainBar::Timer_RecStatus_Timer() {
  // "Rec" is never shown over a recording the library has ended: the bar
  // stops at once rather than at the next status poll.
  if (!modGlobal::IsStopping && !modEncoder::LibraryRecording()) {
    modEncoder::LibraryRecordingEnded();
    return;
  }
  // The length of the current section, to the nearest second.
  const uint32_t seconds = (plat::GetTickCount() - modGlobal::RecordStartTick + 500) / 1000;
  lStatus.SetCaption(" Rec " + modGlobal::FormatSeconds(seconds));
}

}  // namespace recorder
