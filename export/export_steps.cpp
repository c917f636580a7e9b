#include "export/export_steps.h"

#include <QKeyEvent>

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/compress_job.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "export/media_check.h"
#include "export/mp4_options.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/proc/process.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

namespace zqexport {
namespace {

constexpr uint32_t kGrey = 0x606060;
constexpr uint32_t kPollMs = 300;

std::string Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::string ProjectJsText(const std::string& xml) {
  std::string joined;
  std::string_view rest = xml;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    std::string line(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::erase(line, '\t');
    joined += Trim(line);
  }
  // A quote or backslash in a title must not end or bend the literal; the
  // two line separators of scripts end a literal too.
  std::string out = "var projectXML = '";
  for (size_t i = 0; i < joined.size(); ++i) {
    const char c = joined[i];
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < joined.size() &&
               static_cast<unsigned char>(joined[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(joined[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(joined[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(joined[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out + "';";
}

void ReplaceFolder(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  if (plat::IsFolder(to) && !modGlobal::RemoveFolder(to)) throw std::runtime_error("Cannot remove the old folder " + to);
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return;
  // Another file system: copied whole, then the staging folder goes.
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) {
    modGlobal::RemoveFolder(to);
    throw std::runtime_error("Cannot move " + from + " to " + to + ": " + ec.message());
  }
  modGlobal::RemoveFolder(from);
}

CExportStepWindow::CExportStepWindow(const appbase::ProjectSession& session, StepWindowSetup setup)
    : Form(setup.section),
      lPath(this, "lPath", "UniLabel"),
      lNote(this, "lNote", "UniLabel"),
      lTime(this, "lTime", "UniLabel"),
      lStep1(this, setup.stepLabels[0], "ZqLabel"),
      lStep2(this, setup.stepLabels[1], "ZqLabel"),
      lStep3(this, setup.stepLabels[2], "ZqLabel"),
      ProgressBar1(this, "ProgressBar1"),
      cmdCancel(this, "cmdCancel", "UniButton"),
      Timer1(this, "Timer1", 300, false),
      session_(session),
      setup_(std::move(setup)) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setProperty(ui::kOwnEscapeProperty, true);  // Escape asks to close, on its release
  resize(460, 272);
  setFixedSize(size());
  lPath.setGeometry(12, 10, 436, 34);
  lPath.setWordWrap(true);
  lPath.SetUseMnemonic(false);
  int y = 54;
  for (ui::Label* l : {&lStep1, &lStep2, &lStep3}) {
    l->setGeometry(24, y, 424, 20);
    l->SetUseMnemonic(false);
    ui::SetForeColor(l, kGrey);
    y += 26;
  }
  ProgressBar1.setGeometry(12, 140, 436, 16);
  ProgressBar1.SetRange(0, 100);
  lTime.setGeometry(12, 160, 436, 18);
  lNote.setGeometry(12, 186, 436, 36);
  lNote.setWordWrap(true);
  cmdCancel.setGeometry(360, 234, 88, 26);
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
  Timer1.OnTimer = [this] {
    Timer1.SetEnabled(false);
    RunJob();
  };
}

void CExportStepWindow::Form_Load() {
  WorkFolder = plat::PathJoin(session_.Folder(), setup_.workFolderName);
  MediaDuration = bindings::CoreLib().GetLength ? bindings::CoreLib().GetLength(session_.MediaFile().c_str()) : 0;
  FinishText = modLanguage::GetLangText("frmCommon", "msgFinish");
  CancelText = modLanguage::GetLangText("frmCommon", "msgCancel");
  ExitText = modLanguage::GetLangText("frmCommon", "btnExit");
  FailText = modLanguage::GetLangText("frmCommon", "msgFailed", "Failed");
  modLanguage::LoadFormLang(this);
  lTime.SetCaption("");
  lPath.SetCaption(lPath.Caption() + " " + setup_.destination);
  cmdCancel.SetCaption(modLanguage::GetLangText(setup_.section, "cmdCancel", "Cancel"));
  running_ = true;
  Timer1.SetEnabled(true);
}

void CExportStepWindow::StartStep(ui::Label& label) {
  ui::SetForeColor(&label, 0);
  clock_.Restart();
}

void CExportStepWindow::ShowStepProgress(ui::Label& label, const std::string& stepText, double percent) {
  ProgressBar1.SetValue(static_cast<int>(RoundHalfEven(percent)));
  label.SetCaption(ProgressText(stepText, percent));
  lTime.SetCaption(clock_.Text(percent));
}

void CExportStepWindow::EndStep(ui::Label& label, const std::string& stepText, StepEnd end) {
  ui::SetForeColor(&label, kGrey);
  lTime.SetCaption("");
  switch (end) {
    case StepEnd::Finished: label.SetCaption(stepText + " ... " + FinishText); break;
    case StepEnd::Cancelled: label.SetCaption(stepText + " ... " + CancelText); break;
    case StepEnd::Failed: label.SetCaption(stepText + " ... " + FailText); break;
    case StepEnd::Skipped: break;
  }
}

void CExportStepWindow::StepFailed(ui::Label& label, const std::string& stepText, const std::string& message) {
  EndStep(label, stepText, StepEnd::Failed);
  ui::MsgBox(message);
}

bool CExportStepWindow::RunOptimizeStep() {
  const std::string text = modLanguage::GetLangText(setup_.optimizeSection, setup_.optimizeKey);
  const std::string& media = session_.MediaFile();
  auto failed = [&](const std::string& key, const std::string& def) {
    std::string message = modLanguage::GetLangText("frmCommon", key, def);
    modGlobal::ReplaceAll(message, "%s", media);
    StepFailed(lStep1, text, message);
    return false;
  };
  appbase::CompressRequest request = appbase::CompressRequestFor(session_);
  request.repack = false;
  request.skipCompressed = true;
  // A failed move shows its own message and keeps the media file.
  request.quietReplace = false;
  request.intervalMs = kPollMs;
  request.stepStarted = [&](appbase::CompressStep step) {
    if (step == appbase::CompressStep::Optimize) StartStep(lStep1);
  };
  request.progress = [&](appbase::CompressStep, int32_t t) {
    if (const auto p = PercentOf(t, MediaDuration)) ShowStepProgress(lStep1, text, *p);
  };
  request.cancelled = [this] { return CancelRequested; };
  const appbase::CompressOutcome out = appbase::RunCompressJob(request);
  if (out.Done()) {
    ProgressBar1.SetValue(100);
    EndStep(lStep1, text, StepEnd::Finished);
    return true;
  }
  if (out.end == appbase::JobEnd::Stopped) {
    EndStep(lStep1, text, StepEnd::Cancelled);
    return false;
  }
  if (out.missingLibrary)
    return failed("msgLibraryMissing", std::string("Library component `") + out.missingLibrary + "` missing");
  if (out.step == appbase::CompressStep::Replace) {
    EndStep(lStep1, text, StepEnd::Failed);
    return false;
  }
  return failed("msgOptimizeError", "The recording \"%s\" could not be compressed.");
}

bool CExportStepWindow::WriteProjectJs() {
  const std::string prj = plat::PathJoin(WorkFolder, "prj");
  std::string xml;
  if (!plat::ReadWholeFile(plat::PathJoin(prj, "project.xml"), xml)) return false;
  // A byte-order mark of the XML file is not part of its text.
  if (xml.rfind("\xEF\xBB\xBF", 0) == 0) xml.erase(0, 3);
  modDebug::DebugStep = "Remove BOM";
  return plat::WriteFileAtomic(plat::PathJoin(prj, "project.js"), ProjectJsText(xml));
}

void CExportStepWindow::RunJob() {
  CancelRequested = false;
  try {
    modDebug::DebugStep = "Check media file";
    if (!MediaFileExportable(session_.MediaFile())) {
      EndStep(lStep1, modLanguage::GetLangText(setup_.optimizeSection, setup_.optimizeKey), StepEnd::Failed);
      EndJob();
      return;
    }
    modDebug::DebugStep = "Optimize";
    if (RunOptimizeStep() && RunStep2() && RunStep3() && MoveResult()) {
      EndJob();
      ClosingPrompt();
      return;
    }
    EndJob();
  } catch (const std::exception& e) {
    EndJob();
    modDebug::ShowDebugMsg(e.what(), setup_.section);
    Unload();
  }
}

void CExportStepWindow::EndJob() {
  running_ = false;
  cmdCancel.setEnabled(true);
  cmdCancel.SetCaption(ExitText);
}

void CExportStepWindow::ClosingPrompt() {
  const std::string question = modLanguage::GetLangText(setup_.section, setup_.section) + " ... " + FinishText +
                               modLanguage::GetLangText(setup_.section, "msgView");
  if (ui::MsgBox(question, ui::vbYesNo) == ui::vbYes) {
    std::string error;
    if (!plat::ShellOpen(plat::PathJoin(setup_.destination, "index.html"), false, &error))
      modDebug::AppendErrLog("Opening the exported page failed: " + error);
  }
  Unload();
}

void CExportStepWindow::cmdCancel_Click() {
  if (running_) {
    CancelRequested = true;
    return;
  }
  Unload();
}

void CExportStepWindow::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
    close();
    return;
  }
  Form::keyReleaseEvent(e);
}

void CExportStepWindow::Form_QueryUnload(bool& cancel, ui::UnloadMode mode) {
  (void)mode;
  if (!running_) return;
  cancel = true;
  ui::MsgBox(modLanguage::GetLangText("frmCommon", "unload", "Please cancel executing process before close window"));
}

void CExportStepWindow::Form_Unload(bool& cancel) {
  (void)cancel;
  if (plat::IsFolder(WorkFolder)) modGlobal::RemoveFolder(WorkFolder);
  const std::string target = session_.MediaFile() + ".o";
  if (plat::IsFile(target)) modGlobal::RemoveFile(target);
}

}  // namespace zqexport
