#include "editor/extract/frmExtract.h"

#include <QKeyEvent>
#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

#include "appbase/bindings/core_library.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "plat/base/paths.h"
#include "plat/com/com.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

namespace {

constexpr uint32_t kPollMs = 300;
// Between looks at the job's progress: the save waits this long, on average
// half of it, past the job's end.
constexpr uint32_t kLookMs = 2;
// The job starts as soon as the dialog has been shown (its first paint comes
// before the timer): a longer wait only adds to every save.
constexpr int kStartMs = 1;

std::string Lang(const char* key) { return modLanguage::GetLangText("frmEditor", key, ""); }

}  // namespace

frmExtract::frmExtract(modExtract::ExtractJob& job, QWidget* owner)
    : Form("frmExtract", owner), lStatus(this, "lStatus"), ProgressBar(this, "ProgressBar"),
      Timer1(this, "Timer1", kStartMs, false), job_(job) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  setProperty(ui::kOwnEscapeProperty, true);  // Escape asks to close, on its release
  SetCaption("EditSave");
  MoveTw(0, 0, 5130, 975);
  setFixedSize(size());
  ui::MoveTw(&lStatus, 120, 60, 4890, 255);
  lStatus.SetUseMnemonic(false);
  ui::MoveTw(&ProgressBar, 120, 380, 4890, 255);
  ProgressBar.SetRange(0, 100);
  ProgressBar.setAccessibleName("Progress");
  Timer1.OnTimer = [this] { Timer1_Timer(); };
  if (owner) move(owner->frameGeometry().center() - rect().center());
}

frmExtract::~frmExtract() {
  if (zqEditor) zqEditor->Unadvise(this);
}

void frmExtract::Form_Load() {
  ProgressBar.SetValue(0);
  modLanguage::LoadFormLang(this);
  if (Caption().empty()) SetCaption("EditSave");
  bSplitting = bAppending = bFinished = bJoinedInSplit = false;
  setProperty(ui::kCloseRefusedProperty, true);
  Timer1.SetEnabled(true);
}

void frmExtract::RefuseClose() { ui::MsgBox("Can't cancel this process", ui::vbOKOnly, modLanguage::kProductName); }

void frmExtract::Form_QueryUnload(bool& cancel, ui::UnloadMode mode) {
  if (bFinished) return;
  cancel = true;
  if (mode == ui::UnloadMode::FormControlMenu) RefuseClose();
}

void frmExtract::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && !bFinished) {
    RefuseClose();
    return;
  }
  Form::keyReleaseEvent(e);
}

bool frmExtract::CreateControl() {
  if (zqEditor) return true;
  const std::string lib = plat::PathJoin(plat::ProgramFolder(), "libzqEditorLib.so");
  plat::com::RegisterServer(editctl::kEditorProgId, lib);
  plat::com::CreateStatus status = plat::com::CreateStatus::Ok;
  zqEditor = plat::com::CreateObjectAs<editctl::IEditor>(editctl::kEditorProgId, &status);
  if (!zqEditor) {
    modDebug::ShowDebugMsg("The editing control cannot be created (" + lib + ")", "frmExtract.Timer()");
    return false;
  }
  zqEditor->Advise(this);
  return true;
}

void frmExtract::ShowPercent(const std::string& status, int percent) {
  ProgressBar.SetValue(percent);
  lStatus.SetCaption(status + std::to_string(percent) + "%");
}

void frmExtract::SplitFile() {
  const std::string status = Lang("msgSpliting") + " ";
  bSplitting = true;
  if (!job_.CreateSplitTxt(job_.ExtractIndex)) {
    // No command file: nothing is split and the piece check fails.
    bSplitting = false;
    job_.bExtractOK = false;
    return;
  }
  // A join of this split's own pieces in their order is written as the split
  // goes: the same file, without the pieces and their appends.
  const std::vector<std::string> pieces = job_.MergeList.empty() ? std::vector<std::string>() : job_.PiecesToJoin();
  std::string names;
  for (const std::string& p : pieces) names += p + "\n";
  const std::string joined = plat::PathJoin(job_.WorkFolder(), "media.zq");
  bJoinedInSplit = false;
  if (!pieces.empty()) {
    modGlobal::RemoveFile(joined);
    bJoinedInSplit = zqEditor->SplitJoin(job_.ExtractSrcMedia.c_str(), job_.SplitTxtPath().c_str(), names.c_str(),
                                         joined.c_str()) == editctl::S_OK;
  }
  if (!bJoinedInSplit) zqEditor->Split(job_.ExtractSrcMedia.c_str(), job_.SplitTxtPath().c_str());
  lStatus.SetCaption(status);
  const auto getLength = bindings::CoreLib().GetLength;
  const int32_t length = getLength ? getLength(job_.ExtractSrcMedia.c_str()) : 0;
  appbase::PolledJob split;
  split.position = [this] {
    int32_t t = 0;
    zqEditor->get_SplitFrameTime(&t);
    // The worker sets -1 as it ends, whether or not its event came.
    return t < 0 ? -1 : t;
  };
  split.stop = [this] {
    modDebug::AppendErrLog("frmExtract: the split does not move; cancelled");
    zqEditor->CancelSplit();
    job_.bExtractOK = false;
  };
  split.intervalMs = kPollMs;
  split.lookMs = kLookMs;
  split.stallLimitMs = StallLimitMs;
  // A split that does not even stop is given up on after another limit.
  split.pollAfterStop = true;
  split.progress = [&](int32_t t) {
    if (t > 0 && length > 0)
      ShowPercent(status, static_cast<int>(std::nearbyint(std::min(100.0, 100.0 * t / length))));
  };
  appbase::WaitForJob(split);
  bSplitting = false;
  ShowPercent(status, 100);
}

bool frmExtract::AppendPiece(const std::string& accumulated, const std::string& next) {
  const std::string output = plat::PathJoin(job_.WorkFolder(), "tmp.zq");
  modGlobal::RemoveFile(output);
  bAppending = true;
  zqEditor->Append(accumulated.c_str(), next.c_str(), output.c_str());
  appbase::PolledJob append;
  // -1 done, -2 failed (no event then)
  append.position = [this] {
    int32_t t = 0;
    zqEditor->get_AppendFrameTime(&t);
    return t;
  };
  append.intervalMs = kPollMs;
  append.lookMs = kLookMs;
  append.stallLimitMs = StallLimitMs;
  const appbase::JobResult r = appbase::WaitForJob(append);
  const int32_t t = r.code == appbase::kJobStalled ? -3 : r.code;
  bAppending = false;
  if (t != -1 || !plat::IsFile(output)) {
    // The inputs stay: nothing of the join is lost.
    modDebug::AppendErrLog("frmExtract: the append of " + next + " failed (" + std::to_string(t) + ")");
    return false;
  }
  modGlobal::RemoveFile(accumulated);
  modGlobal::RemoveFile(next);
  return modGlobal::MoveFileTo(output, accumulated, true);
}

bool frmExtract::FinishJoin() {
  const std::string joined = plat::PathJoin(job_.WorkFolder(), "media.zq");
  if (!plat::IsFile(joined)) {
    modDebug::AppendErrLog("frmExtract: the split did not join its pieces");
    return false;
  }
  ShowPercent(Lang("msgMerging") + " ", 100);
  if (!modGlobal::MoveFileTo(joined, plat::PathJoin(job_.ExtractDstFolder, "media.zq"), true)) return false;
  modGlobal::RemoveFolder(job_.WorkFolder());
  return true;
}

bool frmExtract::MergeFiles() {
  const std::string status = Lang("msgMerging") + " ";
  const std::string joined = plat::PathJoin(job_.WorkFolder(), "media.zq");
  bool have = false;
  const size_t n = job_.MergeList.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string path = plat::PathJoin(job_.WorkFolder(), job_.MergeList[i]);
    if (plat::IsFile(path)) {
      if (!have) {
        have = modGlobal::MoveFileTo(path, joined, true);
        if (!have) return false;
      } else if (!AppendPiece(joined, path)) {
        return false;
      }
    }
    ShowPercent(status, static_cast<int>(std::nearbyint(100.0 * static_cast<double>(i + 1) / static_cast<double>(n))));
  }
  if (!have || !modGlobal::MoveFileTo(joined, plat::PathJoin(job_.ExtractDstFolder, "media.zq"), true)) return false;
  modGlobal::RemoveFolder(job_.WorkFolder());
  return true;
}

void frmExtract::Timer1_Timer() {
  Timer1.SetEnabled(false);
  try {
    if (!CreateControl()) {
      job_.bExtractOK = false;
    } else {
      if (job_.ExtractIndex.Count() > 0) {
        SplitFile();
        for (size_t i = 0; i + 1 < job_.SplitPoints.size() && !bJoinedInSplit; ++i)
          if (!plat::IsFile(job_.PiecePath(job_.SplitPoints[i]))) job_.bExtractOK = false;
      }
      if (bJoinedInSplit) {
        if (!job_.bExtractOK || !FinishJoin()) job_.bExtractOK = false;
      } else if (job_.bExtractOK && !job_.MergeList.empty() && !MergeFiles()) {
        job_.bExtractOK = false;
      }
    }
  } catch (const std::exception& e) {
    job_.bExtractOK = false;
    ui::MsgBox(e.what(), ui::vbOKOnly, "frmExtract.Timer()");
  }
  bFinished = true;
  Unload();
}
