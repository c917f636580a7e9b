#include "export/frmCompress.h"

#include <QKeyEvent>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <exception>
#include <thread>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/time_text.h"
#include "export/media_check.h"
#include "export/mp4_options.h"
#include "plat/base/library_text.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

using namespace zqexport;

namespace {

constexpr const char* kSection = "frmCompress";
constexpr uint32_t kStatusGrey = 0x808080;
constexpr int kPollMs = 300;
constexpr int32_t kFailed = -2, kOutOfMemory = -3;

std::string Text(const char* key, const char* def = "") { return modLanguage::GetLangText(kSection, key, def); }

std::string FileOpenError() { return Text("msgFileOpenError", "Failed to open file!"); }

}  // namespace

namespace zqexport {

std::string CompressFinishText(const std::string& msgFinish, int64_t newSizeKB, int64_t originalSizeKB,
                               int64_t durationMs) {
  const int64_t percent =
      originalSizeKB > 0 ? RoundHalfEven(static_cast<double>(newSizeKB) / static_cast<double>(originalSizeKB) * 100)
                         : 0;
  const int64_t kbps =
      durationMs > 0 ? RoundHalfEven(static_cast<double>(newSizeKB) / (static_cast<double>(durationMs) / 1000) * 8)
                     : 0;
  std::string text = msgFinish + " " + std::to_string(percent) + "%";
  modGlobal::ReplaceAll(text, "%s", std::to_string(kbps));
  return text;
}

}  // namespace zqexport

frmCompress::frmCompress(const appbase::ProjectSession& session)
    : Form(kSection),
      lNote(this, "lNote", "UniLabel"),
      ProgressBar(this, "ProgressBar"),
      lStatus(this, "lStatus", "ZqLabel"),
      lTime(this, "lTime", "UniLabel"),
      cmdCancel(this, "cmdCancel", "UniButton"),
      TmrProgress(this, "TmrProgress", 200, false),
      session_(session) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setProperty(ui::kOwnEscapeProperty, true);  // Escape asks to close, on its release
  resize(363, 158);
  setFixedSize(size());
  lNote.setGeometry(8, 8, 345, 65);
  lNote.setWordWrap(true);
  lNote.SetUseMnemonic(false);
  ProgressBar.setGeometry(8, 80, 345, 15);
  ProgressBar.SetRange(0, 100);
  lStatus.setGeometry(8, 104, 273, 17);
  lStatus.SetUseMnemonic(false);
  ui::SetForeColor(&lStatus, kStatusGrey);
  lTime.setGeometry(8, 132, 273, 17);
  lTime.SetUseMnemonic(false);
  cmdCancel.setGeometry(288, 104, 65, 25);
  cmdCancel.SetCaption("Cancel");
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
  TmrProgress.OnTimer = [this] { TmrProgress_Timer(); };
}

void frmCompress::Form_Load() {
  CancelRequested = false;
  modLanguage::LoadFormLang(this);
  // "lStatus" is the stopped text, not the line's first caption.
  lStatus.SetCaption("");
  lTime.SetCaption("");
  ExitText = modLanguage::GetLangText("frmCommon", "btnExit");
  ProgressLabel = Text("msgProgress");
  TmrProgress.SetEnabled(true);
}

void frmCompress::ShowProgress(int32_t position) {
  const double percent = MediaDuration > 0 ? static_cast<double>(position) / MediaDuration * 100 : 0;
  ProgressBar.SetValue(static_cast<int>(std::clamp<int64_t>(RoundHalfEven(percent), 0, 100)));
  char figures[32];
  std::snprintf(figures, sizeof figures, "%05.2f%%", percent);
  lStatus.SetCaption(ProgressLabel + ": " + modGlobal::FormatSeconds(RoundHalfEven(position / 1000.0)) + " / " +
                     modGlobal::FormatSeconds(RoundHalfEven(MediaDuration / 1000.0)) + " (" + std::string(figures) +
                     ")");
  lTime.SetCaption(clock_.Text(percent));
}

frmCompress::Poll frmCompress::PollJob(int32_t (*position)(), int32_t (*stop)()) {
  int32_t t = 0;
  clock_.Restart();
  for (;;) {
    ShowProgress(std::max(t, 0));
    if (CancelRequested) {
      stop();
      EndState();
      ui::MsgBox(lStatus.Caption());
      return Poll::Stopped;
    }
    ui::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    t = position();
    if (t == -1) return Poll::Done;
    if (t == kOutOfMemory) {
      EndState();
      ui::MsgBox(Text("msgMemoryError",
                      "Not enough memory to complete advanced compression!\nPlease restart your program and try again."),
                 ui::vbOKOnly, "Out of Memory");
      return Poll::Failed;
    }
    // Any other failure value ends the wait too, or it would never end.
    if (t < -1) {
      EndState();
      ui::MsgBox(FileOpenError());
      return Poll::Failed;
    }
  }
}

void frmCompress::EndState() {
  lTime.SetCaption("");
  cmdCancel.setEnabled(true);
  cmdCancel.SetCaption(ExitText);
  lStatus.SetCaption(Text("lStatus"));
}

void frmCompress::TmrProgress_Timer() {
  TmrProgress.SetEnabled(false);
  try {
    RunJob();
  } catch (const std::exception& e) {
    EndState();
    ui::MsgBox(e.what());
  }
  Unload();
}

void frmCompress::RunJob() {
  const std::string& media = session_.MediaFile();
  OptimizedFile = media + ".o";
  RepackedFile = media + ".o.o";
  OriginalSizeKB = modGlobal::GetFileSizeKB(media);
  const auto& core = bindings::CoreLib();
  MediaDuration = core.GetLength ? core.GetLength(media.c_str()) : 0;

  std::error_code ec;
  const auto size = std::filesystem::file_size(media, ec);
  const double bytes = ec ? 0.0 : static_cast<double>(size);
  if (!modGlobal::CheckDiskSpace(session_.MediaFolder(), 2 * bytes, false)) {
    EndState();
    return;
  }
  const bindings::ConvertLibrary& api = bindings::ConvertLib();
  if (!api.Optimize || !api.OptimizedFrameTime || !api.StopOptimize || !api.XvidStart || !api.XvidTime ||
      !api.XvidStop || !core.verifyWholeZqFile || !core.SetExtendDataInProject) {
    EndState();
    ui::MsgBox(plat::LibraryMissingText(bindings::kConvertLibrary));
    return;
  }
  if (!MediaFileExportable(media)) {
    EndState();
    return;
  }
  if (api.Optimize(media.c_str(), OptimizedFile.c_str()) == 0) {
    EndState();
    ui::MsgBox(FileOpenError());
    return;
  }
  if (PollJob(api.OptimizedFrameTime, api.StopOptimize) != Poll::Done) return;

  ProgressLabel = Text("msgVideoProgress");
  if (api.XvidStart(OptimizedFile.c_str(), RepackedFile.c_str()) == 0) {
    EndState();
    ui::MsgBox(FileOpenError());
    return;
  }
  if (PollJob(api.XvidTime, api.XvidStop) != Poll::Done) return;

  modGlobal::RemoveFile(OptimizedFile);
  lStatus.SetCaption(modLanguage::GetLangText("frmCommon", "msgVerifyWholeProject", "Verifying whole project. Please wait."));
  ui::DoEvents();
  auto refused = [&] {
    EndState();
    ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!"));
  };
  if (!plat::IsFile(RepackedFile) || core.verifyWholeZqFile(RepackedFile.c_str()) != 1) return refused();

  const std::string& folder = session_.Folder();
  const std::string project = plat::PathJoin(folder, session_.ProjectFileName());
  const std::string cursor = plat::PathJoin(folder, "icons/cursor.gif");
  // The photo's name comes from the project: it must name a file of the folder.
  const std::string photo = plat::PathInFolder(folder, session_.Project().PhotoFile);
  const std::string points = plat::PathJoin(folder, "inteIndex.txt");
  // A copy without the project would lose it once it replaced the recording.
  if (core.SetExtendDataInProject(RepackedFile.c_str(), project.c_str(), cursor.c_str(), photo.c_str(),
                                  points.c_str()) != 0)
    return refused();
  if (!modGlobal::ReplaceFileWith(RepackedFile, media, true)) {
    EndState();
    ui::MsgBox(FileOpenError());
    return;
  }
  lStatus.SetCaption("100%");
  ProgressBar.SetValue(100);
  cmdCancel.SetCaption(ExitText);
  ui::MsgBox(CompressFinishText(Text("msgFinish"), modGlobal::GetFileSizeKB(media), OriginalSizeKB, MediaDuration));
}

void frmCompress::cmdCancel_Click() {
  if (Ended()) {
    Unload();
    return;
  }
  if (!CancelRequested) CancelRequested = true;
}

void frmCompress::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
    close();
    return;
  }
  Form::keyReleaseEvent(e);
}

void frmCompress::Form_QueryUnload(bool& cancel, ui::UnloadMode mode) {
  (void)mode;
  if (Ended()) return;
  cancel = true;
  if (!CancelRequested)
    ui::MsgBox(modLanguage::GetLangText("frmCommon", "unload", "Please cancel executing process before close window"));
}

void frmCompress::Form_Unload(bool& cancel) {
  (void)cancel;
  for (const std::string& f : {OptimizedFile, RepackedFile})
    if (!f.empty() && plat::IsFile(f)) modGlobal::RemoveFile(f);
}
