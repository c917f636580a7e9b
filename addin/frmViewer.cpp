#include "addin/frmViewer.h"

#include <filesystem>

#include "addin/dsrImagePowerPoint.h"
#include "addin/slide_helpers.h"
#include "appbase/capture_monitor.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_helpers.h"
#include "appbase/project_lock.h"
#include "appbase/project_media.h"
#include "appbase/recent_projects.h"
#include "appbase/time_text.h"
#include "hook/zqhook.h"
#include "plat/base/paths.h"
#include "plat/base/text.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recording/level_meter.h"
#include "recording/modEncoder.h"
#include "recording/overlay.h"
#include "recording/recorder_core.h"
#include "recording/recorder_state.h"

namespace addin {
namespace {

using recorder::CallOr;

constexpr const char* kTokens = "tokens\\PowerPoint";
constexpr const char* kRecorderTokens = "tokens\\Brivanta";
constexpr uint32_t kAudioLevelMessage = 0x0477;
constexpr uint32_t kQuickSlideMs = 2000;
constexpr uint32_t kSlidePaintMs = 150;

std::string Setting(const char* key, const char* def) { return plat::SettingsStore::Read("configure", key, def); }

bool AnotherAddinRecords() {
  return plat::SettingsStore::Read(kTokens, "recording", "0") == "1" && modGlobal::IsAppRunning("PowerPoint");
}

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string SlideTitleBytes(const std::string& title) { return plat::Utf8ToUtf16LeBytes(title); }

frmViewer::frmViewer(dsrImagePowerPoint& addin, ViewerServices services, const appbase::ProjectSession& session)
    : tmrPrepareAndRecord(this, "tmrPrepareAndRecord", 100, false),
      tmrSwitchPenColor(this, "tmrSwitchPenColor", 50, false),
      tmrLowVolTest(this, "tmrLowVolTest", 200, false),
      tmrTouch(this, "tmrTouch", 20000, true),
      addin_(addin),
      s_(std::move(services)),
      session_(session) {
  setObjectName("frmViewer");
  tmrPrepareAndRecord.OnTimer = [this] {
    tmrPrepareAndRecord.SetEnabled(false);
    PrepareAndRecord();
  };
  tmrSwitchPenColor.OnTimer = [this] {
    tmrSwitchPenColor.SetEnabled(false);
    if (office::Application* app = App()) {
      try {
        modSlide::SwitchPenColor(*app);
      } catch (const office::Error&) {
      }
    }
  };
  tmrLowVolTest.OnTimer = [this] {
    if (!modEncoder::CheckLowVolume(false, 50, 5)) tmrLowVolTest.SetEnabled(false);
  };
  tmrTouch.OnTimer = [this] {
    if (addin_.PptRecording) plat::SettingsStore::Write(kTokens, "touchtime", std::to_string(plat::GetTickCount31()));
  };
  SetMainBar(this);
}

frmViewer::~frmViewer() {
  SetMainBar(nullptr);
  if (hookInstalled_) StopMessageHook();
}

office::Application* frmViewer::App() { return addin_.PptApplication; }

bool frmViewer::IsShowWindowAlive() {
  office::Application* app = App();
  if (!app || hostGone_) return false;
  try {
    return app->SlideShowRunning();
  } catch (const office::Error&) {
    return false;
  }
}

bool frmViewer::ShowOwnedElsewhere() {
  if (!AnotherAddinRecords()) return false;
  return ProjectKey(App()->FullName()) != plat::SettingsStore::Read(kTokens, "project", "");
}

void frmViewer::RestoreSaved() {
  try {
    if (App()) App()->SetSaved(addin_.SavedBeforeShow);
  } catch (const office::Error&) {
  }
}

void frmViewer::PptApp_SlideShowBegin() {
  office::Application* app = App();
  if (!app) return;
  auto step = [](auto&& f) {
    try {
      f();
    } catch (const office::Error&) {
    }
  };
  if (!KeyHooker) {
    KeyHooker = std::make_unique<CHooker>();
    KeyHooker->OnSystemKeyUp = [this](int16_t& key) {
      if (key == 119) tmrSwitchPenColor.SetEnabled(true);  // F8
    };
    KeyHooker->StartKeyHooking(hWnd());
  }
  // The add-in's toolbar would stand over the slides (and in any
  // recording of them) while the show runs.
  step([&] {
    app->ShowToolbar(false);
    toolbarHidden_ = true;
  });
  if (AnotherAddinRecords()) return;
  PrepareStarted = false;
  EncoderStarted = false;
  if (Setting("chkAutoRecord", "0") == "1" && !addin_.RecordRequested) {
    step([&] { addin_.StartSlideIndex = app->CurrentShowPosition(); });
    step([&] { addin_.SavedBeforeShow = app->Saved(); });
  }
  step([&] {
    const double w = app->SlideWidth(), h = app->SlideHeight();
    PptSlideWidth = static_cast<int>(std::nearbyint(w));
    PptSlideHeight = static_cast<int>(std::nearbyint(h));
    // The capture area takes the slide's own ratio: Impress's sizes are no
    // whole points (16:9 is 793.7 x 446.5), and rounded they would cut the
    // capture a few lines short of the screen.
    if (w > 0 && h > 0) {
      modGlobal::SlideWidth = static_cast<float>(w);
      modGlobal::SlideHeight = static_cast<float>(h);
    }
  });
}

void frmViewer::PptApp_SlideShowNextSlide() {
  office::Application* app = App();
  if (!app) return;
  try {
    if (ShowOwnedElsewhere()) return;
    if (!addin_.PptRecording) {
      if (plat::WindowId bar = FindRecorderBar()) {
        plat::Sleep(kSlidePaintMs);
        const int pos = app->CurrentShowPosition();
        SendSlideTitle(bar, modSlide::GetSlideTitle(*app, app->CurrentShowSlide(), "Slide " + std::to_string(pos)));
      }
    }
    if (Setting("chkAutoRecord", "0") == "0" && !addin_.RecordRequested) {
      if (!MouseHooker) {
        MouseHooker = std::make_unique<CTracer>();
        MouseHooker->OnSystemMouseLeftDown = [this] { SendPenOp(PenLeftDownMessage); };
        MouseHooker->OnSystemMouseLeftUp = [this] { SendPenOp(PenLeftUpMessage); };
        MouseHooker->OnSystemMouseRightUp = [this] { SendPenOp(PenRightUpMessage); };
        MouseHooker->StartMouseTracing(hWnd());
      }
      return;
    }
    if (PrepareStarted && !EncoderStarted) return;
    if (!PrepareStarted) {
      if (addin_.PptVersion >= 14) {
        tmrPrepareAndRecord.SetEnabled(true);
      } else if (app->CurrentShowPosition() == addin_.StartSlideIndex) {
        PrepareAndRecord();
      }
      return;
    }
    if (!addin_.PptRecording) return;
    if (app->CurrentShowPosition() == CurrentSlidePos) return;
    // The new slide is painted before its key frame is taken.
    plat::Sleep(kSlidePaintMs);
    AddSlideEntry();
  } catch (const office::Error&) {
    // The show ended meanwhile: its end is told by its own event.
  }
}

void frmViewer::AddSlideEntry() {
  office::Application& app = *App();
  CurrentSlidePos = app.CurrentShowPosition();
  CurrentSlideTitle = modSlide::GetSlideTitle(app, app.CurrentShowSlide(), "Slide " + std::to_string(CurrentSlidePos));
  const int32_t pos = CallOr(bindings::CoreLib().AddKeyFrame, -1);
  if (pos > 0) {
    CProjectFile& project = session_.Project();
    const uint32_t now = plat::GetTickCount();
    if (now - LastSlideTick < kQuickSlideMs && bSkipPres) {
      project.SetLastItem(CurrentSlideTitle, std::to_string(pos), modGlobal::GetNowStr(), "", "", "", false);
    } else {
      project.set_duration(pos);
      project.Save("");
      project.AddIndex(CurrentSlideTitle, std::to_string(pos), modGlobal::GetNowStr(), "", "", "", false, 0);
    }
    // What a crash leaves is recovered with this slide's entry.
    modEncoder::SaveRecordingMarker();
  }
  LastSlideTick = plat::GetTickCount();
}

void frmViewer::RefuseStart(bool showMessage) {
  if (showMessage) ui::MsgBox(modLanguage::GetLangText("frmCommon", "reEntryDll"), ui::vbOKOnly);
  if (addin_.RecordRequested) {
    addin_.RecordAborted = true;
    if (IsShowWindowAlive()) ExitSlideShow();
  }
}

void frmViewer::PrepareAndRecord() {
  PrepareStarted = true;
  if (addin_.RecordRequested) {
    if (s_.UnloadCurtain) s_.UnloadCurtain();
    ui::DoEvents();
  }
  if (!IsShowWindowAlive()) {
    if (addin_.RecordRequested) addin_.RecordAborted = true;
    RestoreSaved();
    return;
  }
  if (ActivateWindowFailed()) {
    ui::MsgBox(modLanguage::GetLangText("frmPPT", "msgMarkAsFinal",
                                        "The slide show window cannot be brought to the front. If the "
                                        "presentation is open read-only, choose Edit Document in Impress and "
                                        "record again."),
               ui::vbOKOnly);
    RestoreSaved();
    return;
  }
  if (AnotherAddinRecords() || (!plat::SettingsStore::Read(kRecorderTokens, "project", "").empty() &&
                                modGlobal::IsAppRunning("Brivanta"))) {
    RefuseStart(true);
    RestoreSaved();
    return;
  }
  if (!BeforeRecord() || !StartPowerPointRecord()) {
    RefuseStart(false);
    if (s_.UnloadMasks) s_.UnloadMasks();
    RestoreSaved();
    return;
  }
  if (Setting("chkShowRecStatus", "0") == "1" && s_.RecStatus) s_.RecStatus(true);
  // The presenter's keys go to the show again, whatever took them meanwhile.
  ActivateWindowFailed();
}

bool frmViewer::ActivateWindowFailed() {
  // The show's window may still be on its way to the screen.
  for (int tries = 0; tries < 20; ++tries) {
    try {
      if (!App()) return true;
      App()->ActivateShowWindow();
      return false;
    } catch (const office::Error&) {
      if (!IsShowWindowAlive()) return true;
    }
    plat::Sleep(100);
  }
  return true;
}

bool frmViewer::BeforeRecord() {
  using namespace modGlobal;
  try {
    if (!s_.MapPresentationProject || !s_.MapPresentationProject()) return false;
  } catch (const office::Error&) {
    return false;
  }
  if (!s_.PrepareCapture || !s_.PrepareCapture()) return false;
  const auto isEmpty = bindings::CoreLib().IsEmptyProject;
  std::error_code ec;
  const std::string& media = session_.MediaFile();
  const bool bNew = !(std::filesystem::is_regular_file(media, ec) && CallOr(isEmpty, -1, media.c_str()) == 0);
  if (!s_.OpenProject || !s_.OpenProject(bNew)) {
    if (s_.UnloadMasks) s_.UnloadMasks();
    return false;
  }
  try {
    CurrentPresentation = App()->FullName();
  } catch (const office::Error&) {
  }
  return true;
}

void frmViewer::StopMessageHook() {
  if (hookInstalled_) CallOr(bindings::HookLib().UnInstallMessageHook, 0);
  hookInstalled_ = false;
}

void frmViewer::UndoStart(bool hookInstalled) {
  if (hookInstalled) StopMessageHook();
  if (s_.RecStatus) s_.RecStatus(false);
  if (s_.UnloadMasks) s_.UnloadMasks();
}

bool frmViewer::StartPowerPointRecord() {
  using namespace modGlobal;
  office::Application& app = *App();
  auto step = [](auto&& f) {
    try {
      f();
    } catch (const office::Error&) {
    }
  };
  auto status = [this](const std::string& text) {
    if (s_.ShowStatus) s_.ShowStatus(text);
  };
  status(modLanguage::GetLangText("frmCommon", "msgPrepareRecord"));
  // The hook library in its slide-show mode, aimed at this window.
  plat::Sleep(300);
  if (CallOr(bindings::HookLib().InstallMessageHook, 0, hWnd(), static_cast<int32_t>(HookModePresentation)) == 0) {
    status("");
    ui::MsgBox(modLanguage::GetLangText("frmCommon", "reEntryDll"), ui::vbOKOnly);
    UndoStart(false);
    return false;
  }
  hookInstalled_ = true;
  bSkipPres = Setting("chkSkipPres", "0") == "1";
  if (!IsShowWindowAlive()) {
    status("");
    UndoStart(true);
    return false;
  }
  step([&] {
    app.SetPenPointer(false);
    if (Setting("chkStartPen", "0") == "1") {
      app.SetPenPointer(true);
      app.SetPenColor(0xFF0000);
    }
  });
  modEncoder::RecentPaths.clear();
  modEncoder::RecentDates.clear();
  modEncoder::LoadRecentProjects();
  modEncoder::AddRecentProject(session_.MediaFile());
  if (s_.RunRecorder) s_.RunRecorder({"-regpath", session_.MediaFile()});
  // The add-in's own toolbar stays out of the recording (hidden at the
  // show's begin already, unless that step failed).
  step([&] {
    app.ShowToolbar(false);
    toolbarHidden_ = true;
  });
  step([&] {
    CurrentSlidePos = app.CurrentShowPosition();
    CurrentSlideTitle = modSlide::GetSlideTitle(app, app.CurrentShowSlide(), "Slide " + std::to_string(CurrentSlidePos));
  });

  addin_.PptRecording = true;
  modEncoder::EncoderStartReached = false;
  const bool started = s_.StartEncoding && s_.StartEncoding();
  EncoderStarted = modEncoder::EncoderStartReached;
  if (!started) {
    // An encoder that did start (the start failed after it) is stopped.
    if (EncoderStarted && s_.StopEncoding) s_.StopEncoding();
    EncoderStarted = false;
    addin_.PptRecording = false;
    status("");
    UndoStart(true);
    return false;
  }
  // A start that succeeded has the encoder running.
  EncoderStarted = true;
  CallOr(bindings::CoreLib().SetVolumeMeter, 0, static_cast<int32_t>(hWnd()));
  if (std::atoi(Setting("chkLowVolDetect", "1").c_str()) == 1) {
    LastAudioLevel = 0;
    modEncoder::CheckLowVolume(true, 50, 5);
    tmrLowVolTest.SetEnabled(true);
  }
  LastSlideTick = plat::GetTickCount() - 3000;
  session_.Project().AddIndex(CurrentSlideTitle, std::to_string(ExistingDuration), GetNowStr(), "", "", "", false, 0);
  modEncoder::SaveRecordingMarker();
  return true;
}

void frmViewer::PptApp_SlideShowEnd() {
  office::Application* app = App();
  if (KeyHooker) {
    KeyHooker->StopKeyHooking();
    KeyHooker.reset();
  }
  // The toolbar hidden for the show comes back.
  if (toolbarHidden_ && app && !hostGone_) {
    try {
      app->ShowToolbar(true);
    } catch (const office::Error&) {
    }
  }
  toolbarHidden_ = false;
  try {
    if (app && !hostGone_ && ShowOwnedElsewhere()) return;
  } catch (const office::Error&) {
  }
  if (Setting("chkAutoRecord", "0") == "1" || addin_.RecordRequested) RestoreSaved();
  addin_.RecordRequested = false;
  tmrPrepareAndRecord.SetEnabled(false);
  if (s_.UnloadCurtain) s_.UnloadCurtain();
  if (!addin_.PptRecording) {
    if (s_.UnloadMasks) s_.UnloadMasks();
    if (plat::WindowId bar = FindRecorderBar()) {
      std::string name = CurrentPresentation;
      try {
        if (app && !hostGone_) name = app->FullName();
      } catch (const office::Error&) {
      }
      SendSlideTitle(bar, "** after " + FileName(name));
    }
    if (MouseHooker) {
      MouseHooker->StopMouseTracing();
      MouseHooker.reset();
    }
    return;
  }
  DoSlideShowEnd();
}

void frmViewer::PptApp_PresentationClose(const std::string& fullName) {
  (void)fullName;
  if (addin_.PptRecording && IsShowWindowAlive()) ExitSlideShow();
  try {
    if (App() && App()->PresentationCount() <= 1 && KeyHooker) {
      KeyHooker->StopKeyHooking();
      KeyHooker.reset();
    }
  } catch (const office::Error&) {
  }
}

void frmViewer::HostGone() {
  hostGone_ = true;
  tmrPrepareAndRecord.SetEnabled(false);
  if (addin_.PptRecording) DoSlideShowEnd();
  if (KeyHooker) KeyHooker.reset();
  if (MouseHooker) MouseHooker.reset();
}

void frmViewer::DoSlideShowEnd() {
  using namespace modGlobal;
  if (!addin_.PptRecording || stopping_) return;
  stopping_ = true;
  tmrLowVolTest.SetEnabled(false);
  StopMessageHook();
  bool stopped = true;
  if (EncoderStarted && s_.StopEncoding) stopped = s_.StopEncoding();
  EncoderStarted = false;
  CallOr(bindings::CoreLib().SetVolumeMeter, 0, 0);
  CProjectFile& project = session_.Project();
  const std::string& media = session_.MediaFile();
  project.set_duration(std::max(0, CallOr(bindings::CoreLib().GetLength, 0, media.c_str())));
  int32_t w = 0, h = 0;
  CallOr(bindings::CoreLib().GetFileHeaderDim, -1, media.c_str(), &w, &h);
  project.MaxScreenSize = std::to_string(w) + "x" + std::to_string(h);
  // The presentation's properties cannot be read once its host is gone: the
  // abstract then stays as it was, and the project is saved.
  const bool saved = hostGone_ ? SaveProject(session_) : modSlide::WriteAbstract(*App(), session_);
  // The recording's marker stays until the project data is in the media
  // file, so that a kill before then leaves a recording the next opening
  // recovers.
  if (saved && stopped) modEncoder::RemoveRecordingMarker();
  CleanUpAfterRecording();
  addin_.PptRecording = false;
  stopping_ = false;
}

void frmViewer::CleanUpAfterRecording() {
  if (s_.RecStatus) s_.RecStatus(false);
  CallOr(bindings::CoreLib().DeleteCanvas, 0);
  CallOr(bindings::CoreLib().DeleteWhiteboard, 0);
  if (s_.UnloadMasks) s_.UnloadMasks();
  if (s_.ShowStatus) s_.ShowStatus("");
  if (!session_.Folder().empty()) {
    std::error_code ec;
    std::filesystem::remove_all(session_.Folder(), ec);
  }
  modProjectLock::Release();
  // The add-in writes no log files of its own: nothing else to delete.
}

void frmViewer::ExitSlideShow() {
  try {
    if (App()) App()->ExitSlideShow();
  } catch (const office::Error&) {
  }
}

void frmViewer::StopShowOnError() {
  tmrLowVolTest.SetEnabled(false);
  ExitSlideShow();
}

bool frmViewer::PenMode() {
  try {
    return App() && App()->PenPointer();
  } catch (const office::Error&) {
    return false;
  }
}

void frmViewer::SendPenOp(uint32_t message) {
  if (!PenMode()) return;
  plat::WindowId bar = FindRecorderBar();
  if (!bar) return;
  plat::SendMessage(bar, message, 0, 0);
}

plat::WindowId frmViewer::FindRecorderBar() {
  plat::WindowId h = plat::FindWindow("BrivantaWin", "");
  if (!h) h = plat::FindWindow("", "BrivantaWin");
  return h;
}

void frmViewer::SendSlideTitle(plat::WindowId bar, const std::string& title) {
  const std::string bytes = SlideTitleBytes(title);
  plat::COPYDATASTRUCT data;
  data.dwData = 0;
  data.cbData = static_cast<uint32_t>(bytes.size());
  data.lpData = bytes.empty() ? nullptr : bytes.data();
  plat::SendMessage(bar, plat::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&data));
}

intptr_t frmViewer::WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  const auto& core = bindings::CoreLib();
  if (msg == kAudioLevelMessage) {
    modGlobal::LastAudioLevel = static_cast<int32_t>(wParam);
    return 0;
  }
  if (!addin_.PptRecording) {
    switch (msg) {
      case PenLeftDownMessage:
      case PenLeftUpMessage:
      case PenRightUpMessage:
        SendPenOp(msg);
        return 0;
      case HotKeyF12Message:
        plat::Sleep(200);
        return 0;
      default:
        return frmMainBar::WindowProc(msg, wParam, lParam);
    }
  }
  switch (msg) {
    case EscapeKeyMessage:
      LastEscTick = static_cast<uint32_t>(lParam);
      return 0;
    case PenLeftDownMessage:
      if (PenMode()) CallOr(core.StartDraw, 0);
      return 0;
    case PenLeftUpMessage:
    case PenRightUpMessage:
      CallOr(core.EndDraw, 0);
      return 0;
    case HotKeyF10Message:
      modHook::ToggleOverlay(true);
      return 0;
    case HotKeyF11Message:
      modHook::ToggleOverlay(false);
      return 0;
    case HotKeyF12Message: {
      static bool busy = false;
      if (busy) return 0;
      busy = true;
      StopShowOnError();
      plat::Sleep(200);
      busy = false;
      return 0;
    }
    default:
      return frmMainBar::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace addin
