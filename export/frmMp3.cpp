#include "export/frmMp3.h"

#include <QKeyEvent>

#include <algorithm>
#include <exception>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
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
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

using namespace zqexport;

namespace {

constexpr const char* kSection = "frmMp3";
constexpr uint32_t kGrey = 0x606060;
constexpr uint32_t kPollMs = 300;

}  // namespace

frmMp3::frmMp3(const appbase::ProjectSession& session)
    : Form(kSection),
      lPath(this, "lPath", "UniLabel"),
      txtSplit(this, "txtSplit", "ZqLabel"),
      txtConvert(this, "txtConvert", "ZqLabel"),
      lNote(this, "lNote", "UniLabel"),
      lTime(this, "lTime", "UniLabel"),
      ProgressBar1(this, "ProgressBar1"),
      cmdCancel(this, "cmdCancel", "UniButton"),
      Timer1(this, "Timer1", 300, false),
      session_(session) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setProperty(ui::kOwnEscapeProperty, true);  // Escape asks to close, on its release
  resize(460, 246);
  setFixedSize(size());
  lPath.setGeometry(12, 10, 436, 34);
  lPath.setWordWrap(true);
  lPath.SetUseMnemonic(false);
  txtSplit.setGeometry(24, 54, 424, 20);
  txtConvert.setGeometry(24, 80, 424, 20);
  for (ui::Label* l : {&txtSplit, &txtConvert}) {
    l->SetUseMnemonic(false);
    ui::SetForeColor(l, kGrey);
  }
  ProgressBar1.setGeometry(12, 112, 436, 16);
  ProgressBar1.SetRange(0, 100);
  lTime.setGeometry(12, 132, 436, 18);
  lNote.setGeometry(12, 160, 436, 36);
  lNote.setWordWrap(true);
  cmdCancel.setGeometry(360, 208, 88, 26);
  cmdCancel.SetCaption("Cancel");
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
  Timer1.OnTimer = [this] { Timer1_Timer(); };
}

void frmMp3::Form_Load() {
  outputFolder_ = ChooseMp3Folder(session_.MediaFile());
  mediaLength_ = bindings::CoreLib().GetLength ? bindings::CoreLib().GetLength(session_.MediaFile().c_str()) : 0;
  msgFinish_ = modLanguage::GetLangText("frmCommon", "msgFinish");
  msgCancel_ = modLanguage::GetLangText("frmCommon", "msgCancel");
  btnExit_ = modLanguage::GetLangText("frmCommon", "btnExit");
  msgFailed_ = modLanguage::GetLangText("frmCommon", "msgFailed", "Failed");
  modLanguage::LoadFormLang(this);
  lTime.SetCaption("");
  lPath.SetCaption(lPath.Caption() + " " + outputFolder_);
  running_ = true;
  Timer1.SetEnabled(true);
}

void frmMp3::ShowProgress(ui::Label& label, const std::string& stepText, double done) {
  // A recording shorter than a tick has nothing to divide by.
  const double percent = mediaLength_ > 0 ? std::clamp(done / mediaLength_ * 100, 0.0, 100.0) : 0.0;
  ProgressBar1.SetValue(static_cast<int>(RoundHalfEven(percent)));
  label.SetCaption(ProgressText(stepText, percent));
  lTime.SetCaption(clock_.Text(percent));
}

void frmMp3::EndStep(ui::Label& label, const std::string& stepText, const std::string& end) {
  ui::SetForeColor(&label, kGrey);
  lTime.SetCaption("");
  label.SetCaption(stepText + " ... " + end);
}

bool frmMp3::Failed(ui::Label& label, const std::string& stepText, const std::string& message) {
  EndStep(label, stepText, msgFailed_);
  ui::MsgBox(message);
  return false;
}

void frmMp3::Timer1_Timer() {
  Timer1.SetEnabled(false);
  const CProjectFile& project = session_.Project();
  pieces_ = Mp3Pieces(Mp3Items(project.IndexItem, project.title), mediaLength_, outputFolder_);
  bool ok = false;
  try {
    if (modGlobal::RecreateFolder(outputFolder_) != 0) {
      std::string text = modLanguage::GetLangText("frmCommon", "msgCreateFolder");
      modGlobal::ReplaceAll(text, "%s", outputFolder_);
      ui::MsgBox(text);
    } else {
      ok = MediaFileExportable(session_.MediaFile()) && SplitStep() && ConvertStep();
    }
  } catch (const std::exception& e) {
    modDebug::ShowDebugMsg(e.what(), kSection);
  }
  cancelRequest_ = false;
  running_ = false;
  cmdCancel.setEnabled(true);
  cmdCancel.SetCaption(btnExit_);
  if (!ok) {
    modGlobal::RemoveFolder(outputFolder_);
    return;
  }
  ui::MsgBox(modLanguage::GetLangText(kSection, kSection) + " ... " + msgFinish_);
  Unload();
}

bool frmMp3::SplitStep() {
  const std::string stepText = modLanguage::GetLangText(kSection, "txtSplit");
  const std::string commands = plat::PathJoin(outputFolder_, "split.txt");
  if (!plat::WriteFileAtomic(commands, SplitCommandText(pieces_)))
    return Failed(txtSplit, stepText, "The split list \"" + commands + "\" cannot be written.");
  if (!zqEditor.Start(session_.MediaFile(), commands))
    return Failed(txtSplit, stepText, std::string("Library component `") + kEditorLibrary + "` missing");
  ui::SetForeColor(&txtSplit, 0);
  clock_.Restart();
  // The finish event ends the wait; a worker that ended without one is
  // waited for a few polls only.
  int endedPolls = 0;
  appbase::PolledJob split;
  split.position = [&] {
    if (zqEditor.FinishedEvent()) return -1;
    const int32_t t = zqEditor.Position();
    endedPolls = t == -1 ? endedPolls + 1 : 0;
    return endedPolls > 10 ? -1 : std::max(t, 0);
  };
  // The folder is deleted next: the split must have let go of it.
  split.stop = [this] { zqEditor.Cancel(); };
  split.intervalMs = kPollMs;
  split.progress = [&](int32_t t) { ShowProgress(txtSplit, stepText, t); };
  split.cancelled = [this] { return cancelRequest_; };
  if (appbase::WaitForJob(split).end == appbase::JobEnd::Stopped) {
    EndStep(txtSplit, stepText, msgCancel_);
    return false;
  }
  // A piece the split could not make is its failure, not a silent gap.
  for (const Mp3Piece& p : pieces_)
    if (!plat::IsFile(p.piece))
      return Failed(txtSplit, stepText, "The recording \"" + session_.MediaFile() + "\" could not be split.");
  ProgressBar1.SetValue(100);
  EndStep(txtSplit, stepText, msgFinish_);
  modGlobal::RemoveFile(commands);
  return true;
}

bool frmMp3::ConvertStep() {
  const std::string stepText = modLanguage::GetLangText(kSection, "txtConvert");
  const bindings::ConvertLibrary& api = bindings::ConvertLib();
  if (!api.Zq2Mp3 || !api.Zq2Mp3FrameTime || !api.StopZq2Mp3)
    return Failed(txtConvert, stepText, plat::LibraryMissingText(bindings::kConvertLibrary));
  ui::SetForeColor(&txtConvert, 0);
  clock_.Restart();
  double done = 0;
  for (const Mp3Piece& p : pieces_) {
    const int32_t length = bindings::CoreLib().GetLength ? bindings::CoreLib().GetLength(p.piece.c_str()) : 0;
    const std::string failure = "The sound of \"" + p.piece + "\" could not be converted to \"" + p.mp3 + "\".";
    if (api.Zq2Mp3(p.piece.c_str(), p.mp3.c_str()) == 0) return Failed(txtConvert, stepText, failure);
    appbase::PolledJob convert;
    convert.position = api.Zq2Mp3FrameTime;
    convert.stop = [&api] { api.StopZq2Mp3(); };
    convert.intervalMs = kPollMs;
    convert.progress = [&](int32_t t) { ShowProgress(txtConvert, stepText, done + t); };
    convert.cancelled = [this] { return cancelRequest_; };
    const appbase::JobResult r = appbase::WaitForJob(convert);
    if (r.end == appbase::JobEnd::Stopped) {
      EndStep(txtConvert, stepText, msgCancel_);
      return false;
    }
    // A failed or never-started piece ends the wait instead of holding it.
    if (!r.Done()) return Failed(txtConvert, stepText, failure);
    modGlobal::RemoveFile(p.piece);
    done += std::max(length, 0);
  }
  ProgressBar1.SetValue(100);
  EndStep(txtConvert, stepText, msgFinish_);
  cmdCancel.setEnabled(false);
  return true;
}

void frmMp3::cmdCancel_Click() {
  if (!Ended()) {
    cancelRequest_ = true;
    return;
  }
  Unload();
}

void frmMp3::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
    close();
    return;
  }
  Form::keyReleaseEvent(e);
}

void frmMp3::Form_QueryUnload(bool& cancel, ui::UnloadMode mode) {
  (void)mode;
  if (Ended()) return;
  cancel = true;
  ui::MsgBox(modLanguage::GetLangText("frmCommon", "unload", "Please cancel executing process before close window"));
}
