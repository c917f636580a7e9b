#include "export/frmExportQuorvel7.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "appbase/bindings/core_library.h"
#include "appbase/bindings/morlet_library.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "appbase/project_file.h"
#include "export/media_check.h"
#include "export/mp4_options.h"
#include "plat/base/file_io.h"
#include "plat/base/library_text.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "shared/q7/q7_package.h"

using namespace zqexport;


namespace {

constexpr const char* kSection = "frmExportQuorvel7";
constexpr uint32_t kGrey = 0x606060;
constexpr int32_t kSizeLimit = -256;
// The thumbnails of a long recording take a while, but not for ever.
constexpr uint64_t kThumbnailBoundMs = 5 * 60 * 1000;

constexpr uint32_t kPollMs = 100;

}  // namespace

frmExportQuorvel7::frmExportQuorvel7(const appbase::ProjectSession& session)
    : Form(kSection),
      lPath(this, "lPath", "UniLabel"),
      txtConvert(this, "txtConvert", "ZqLabel"),
      lNote(this, "lNote", "UniLabel"),
      lTime(this, "lTime", "UniLabel"),
      ProgressBar1(this, "ProgressBar1"),
      cmdCancel(this, "cmdCancel", "UniButton"),
      Timer1(this, "Timer1", 300, false),
      session_(session) {
  // A fixed dialog without a close box, kept off the task bar.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(460, 218);
  setFixedSize(size());
  lPath.setGeometry(12, 10, 436, 34);
  lPath.setWordWrap(true);
  lPath.SetUseMnemonic(false);
  ProgressBar1.setGeometry(12, 56, 436, 16);
  ProgressBar1.SetRange(0, 100);
  txtConvert.setGeometry(12, 80, 436, 18);
  txtConvert.SetUseMnemonic(false);
  lTime.setGeometry(12, 100, 436, 18);
  lNote.setGeometry(12, 128, 436, 36);
  lNote.setWordWrap(true);
  cmdCancel.setGeometry(360, 180, 88, 26);
  cmdCancel.SetCaption("Cancel");
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
  Timer1.OnTimer = [this] { Timer1_Timer(); };
}

void frmExportQuorvel7::Form_Load() {
  msgCancel_ = modLanguage::GetLangText("frmCommon", "msgCancel");
  btnExit_ = modLanguage::GetLangText("frmCommon", "btnExit");
  msg2GB_ = modLanguage::GetLangText(kSection, "msg2GB");
  txtConvertQuorvel7_ = modLanguage::GetLangText(kSection, "txtConvertQuorvel7");
  msgSuccess_ = modLanguage::GetLangText(kSection, "msgExportQuorvel7Success");
  modLanguage::LoadFormLang(this);
  lPathText_ = lPath.Caption();
  // Shown from the start; the job chooses it again when it begins.
  lPath.SetCaption(lPathText_ + " " + ChooseQ7Folder(session_.MediaFile()));
  Timer1.SetEnabled(true);
}

void frmExportQuorvel7::ShowStatus(const std::string& text, bool grey) {
  ui::SetForeColor(&txtConvert, grey ? kGrey : 0);
  txtConvert.SetCaption(text);
}

void frmExportQuorvel7::Timer1_Timer() {
  Timer1.SetEnabled(false);
  bool done = false;
  try {
    done = RunJob();
  } catch (const std::exception& e) {
    cmdCancel.SetCaption(btnExit_);
    // A copy that failed part way must not pass for a finished one.
    if (!outputFolder_.empty()) modGlobal::RemoveFolder(outputFolder_);
    modDebug::ShowDebugMsg(e.what(), kSection);
    Unload();
    return;
  }
  cmdCancel.setEnabled(true);
  cmdCancel.SetCaption(btnExit_);
  if (!done) return;
  ui::MsgBox(msgSuccess_);
  Unload();
}

bool frmExportQuorvel7::RunJob() {
  modDebug::DebugStep = "Check media file";
  if (!MediaFileExportable(session_.MediaFile())) {
    ShowStatus(txtConvertQuorvel7_ + " ... " + modLanguage::GetLangText("frmCommon", "msgFailed", "Failed"), true);
    return false;
  }
  modDebug::DebugStep = "Copy Quorvel7 folder";
  outputFolder_ = ChooseQ7Folder(session_.MediaFile());
  lPath.SetCaption(lPathText_ + " " + outputFolder_);
  CopyQ7Templates(outputFolder_, session_.Project());
  ExtractProject(session_.MediaFile(), outputFolder_);
  AdaptProjectForQ7(outputFolder_);
  if (!Convert()) return false;
  MakeThumbnails();
  return true;
}

bool frmExportQuorvel7::Convert() {
  const bindings::MorletLibrary& api = bindings::MorletLib();
  if (!api.Q8DowngradeQ7 || !api.GetConvertTime || !api.StopConvert)
    throw std::runtime_error(plat::LibraryMissingText(bindings::kMorletLibrary));
  cancelRequest_ = false;
  const std::string target = plat::PathJoin(outputFolder_, "media.zq");
  if (api.Q8DowngradeQ7(session_.MediaFile().c_str(), target.c_str()) == 0)
    throw std::runtime_error("The recording " + session_.MediaFile() + " cannot be converted");
  const int32_t duration = bindings::CoreLib().GetLength ? bindings::CoreLib().GetLength(session_.MediaFile().c_str()) : 0;
  clock_.Restart();
  appbase::PolledJob job;
  job.position = api.GetConvertTime;
  job.stop = [&] {
    api.StopConvert();
    ShowStatus(txtConvertQuorvel7_ + " ... " + msgCancel_, true);
  };
  job.intervalMs = kPollMs;
  // The end value after a stop still tells a size limit.
  job.pollAfterStop = true;
  job.progress = [&](int32_t t) {
    if (const auto p = PercentOf(t, duration)) {
      ProgressBar1.SetValue(static_cast<int>(RoundHalfEven(*p)));
      ShowStatus(ProgressText(txtConvertQuorvel7_, *p), false);
      lTime.SetCaption(clock_.Text(*p));
    }
  };
  job.cancelled = [this] { return cancelRequest_; };
  const appbase::JobResult r = appbase::WaitForJob(job);
  const bool cancelled = r.end == appbase::JobEnd::Stopped;
  const int32_t t = r.code;
  cmdCancel.SetCaption(btnExit_);
  lTime.SetCaption("");
  if (t == kSizeLimit) {
    ShowStatus(txtConvertQuorvel7_ + " ... " + msg2GB_, true);
    return false;
  }
  if (cancelled || cancelRequest_) {
    plat::Sleep(1000);
    ShowStatus(txtConvertQuorvel7_ + " ... " + msgCancel_, true);
    modGlobal::RemoveFolder(outputFolder_);
    return false;
  }
  // Only a complete copy counts as finished.
  if (t != -1 || !plat::IsFile(target))
    throw std::runtime_error("The recording " + session_.MediaFile() + " could not be converted");
  ProgressBar1.SetValue(100);
  ShowStatus(txtConvertQuorvel7_ + " ... 100.00%", false);
  return true;
}

void frmExportQuorvel7::MakeThumbnails() {
  CreateIndexPictures(outputFolder_, session_.MediaFile(), session_.Project().IndexItem, "thumbnails", 120, 90,
                      {}, kThumbnailBoundMs);
}

void frmExportQuorvel7::cmdCancel_Click() {
  if (Ended()) {
    Unload();
    return;
  }
  cancelRequest_ = true;
}

void frmExportQuorvel7::Form_QueryUnload(bool& cancel, ui::UnloadMode mode) {
  (void)mode;
  if (Ended()) return;
  cancel = true;
  ui::MsgBox(modLanguage::GetLangText("frmCommon", "unload", "Please cancel executing process before close window"));
}
