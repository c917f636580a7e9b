#include "export/frmCompress.h"

#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/compress_job.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/time_text.h"
#include "export/media_check.h"
#include "export/mp4_options.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

using namespace zqexport;

namespace {

constexpr const char* kSection = "frmCompress";
constexpr uint32_t kStatusGrey = 0x808080;
constexpr int kPollMs = 300;
constexpr int32_t kOutOfMemory = -3;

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
  OptimizedFile = appbase::OptimizedFileOf(media);
  RepackedFile = appbase::RepackedFileOf(media);
  OriginalSizeKB = modGlobal::GetFileSizeKB(media);
  const auto& core = bindings::CoreLib();
  MediaDuration = core.GetLength ? core.GetLength(media.c_str()) : 0;

  if (!MediaFileExportable(media)) {
    EndState();
    return;
  }
  appbase::CompressRequest request = appbase::CompressRequestFor(session_);
  request.checkDiskSpace = true;
  request.intervalMs = kPollMs;
  request.stepStarted = [this](appbase::CompressStep step) {
    if (step == appbase::CompressStep::Optimize || step == appbase::CompressStep::Repack) {
      ProgressLabel = Text(step == appbase::CompressStep::Optimize ? "msgProgress" : "msgVideoProgress");
      clock_.Restart();
      ShowProgress(0);
    } else if (step == appbase::CompressStep::Verify) {
      lStatus.SetCaption(
          modLanguage::GetLangText("frmCommon", "msgVerifyWholeProject", "Verifying whole project. Please wait."));
      ui::DoEvents();
    }
  };
  request.progress = [this](appbase::CompressStep, int32_t position) { ShowProgress(position); };
  request.cancelled = [this] { return CancelRequested; };
  const appbase::CompressOutcome out = appbase::RunCompressJob(request);
  if (out.Done()) {
    lStatus.SetCaption("100%");
    ProgressBar.SetValue(100);
    cmdCancel.SetCaption(ExitText);
    ui::MsgBox(CompressFinishText(Text("msgFinish"), modGlobal::GetFileSizeKB(media), OriginalSizeKB, MediaDuration));
    return;
  }
  EndState();
  // The space check has told the user already.
  if (out.code == appbase::kCompressNoSpace) return;
  if (out.end == appbase::JobEnd::Stopped) {
    ui::MsgBox(lStatus.Caption());
  } else if (out.missingLibrary) {
    ui::MsgBox(std::string("Library component `") + out.missingLibrary + "` missing");
  } else if (out.code == kOutOfMemory) {
    ui::MsgBox(Text("msgMemoryError",
                    "Not enough memory to complete advanced compression!\nPlease restart your program and try again."),
               ui::vbOKOnly, "Out of Memory");
  } else if (out.step == appbase::CompressStep::Verify || out.step == appbase::CompressStep::Embed) {
    ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!"));
  } else {
    // Any other failure value, a job that did not start, or the move.
    ui::MsgBox(FileOpenError());
  }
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
