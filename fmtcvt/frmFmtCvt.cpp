#include "fmtcvt/frmFmtCvt.h"

#include <QFontMetrics>

#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "appbase/bindings/core_library.h"
#include "appbase/bindings/morlet_library.h"
#include "appbase/common_text.h"
#include "appbase/contract_str.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "appbase/project_helpers.h"
#include "appbase/xml_utils.h"
#include "plat/base/library_text.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "frmFmtCvt";
// The window is laid out in twips, 15 to the pixel.
constexpr int Px(int twips) { return twips / 15; }
// Ticks of tmrStart (100 ms) the window is up before the work starts.
constexpr int kStartAfterShownTicks = 10;

void Geometry(QWidget& w, int left, int top, int width, int height) {
  w.setGeometry(Px(left), Px(top), Px(width), Px(height));
}

void Message(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly); }

}  // namespace

frmFmtCvt::frmFmtCvt()
    : Form(kSection),
      lSrcPath(this, "lSrcPath"),
      txtSrcProjFd(this, "txtSrcProjFd"),
      lBakPath(this, "lBakPath"),
      lBakProjFd(this, "lBakProjFd"),
      lDestPath(this, "lDestPath"),
      lDestProjFile(this, "lDestProjFile"),
      ProgBar(this, "ProgBar"),
      lCvtState(this, "lCvtState"),
      cmdCancel(this, "cmdCancel"),
      lTestLen(this, "lTestLen"),
      tmrStart(this, "tmrStart", 100, false) {
  SetCaption("Brivanta Upgrade");
  // No maximise box: a fixed dialog with its title bar's close.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(Px(5655), Px(3090));
  setFixedSize(size());
  Geometry(lSrcPath, 240, 195, 5172, 210);
  Geometry(txtSrcProjFd, 240, 420, 5172, 336);
  txtSrcProjFd.setReadOnly(true);
  Geometry(lBakPath, 240, 795, 5172, 210);
  Geometry(lBakProjFd, 240, 1005, 5175, 330);
  Geometry(lDestPath, 240, 1365, 5172, 210);
  Geometry(lDestProjFile, 240, 1605, 5175, 330);
  Geometry(ProgBar, 240, 2160, 5175, 210);
  ProgBar.SetRange(0, 100);
  Geometry(lCvtState, 240, 2400, 5175, 255);
  Geometry(cmdCancel, 4440, 2640, 975, 375);
  cmdCancel.SetCaption("Cancel");
  Geometry(lTestLen, 3840, 2760, 495, 255);
  for (ui::Label* l : {&lSrcPath, &lBakPath, &lBakProjFd, &lDestPath, &lDestProjFile, &lCvtState, &lTestLen})
    l->SetUseMnemonic(false);
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
  tmrStart.OnTimer = [this] { tmrStart_Timer(); };
}

std::string frmFmtCvt::Text(const char* key, const char* def) const {
  return modLanguage::GetLangText(kSection, key, def);
}

std::string frmFmtCvt::Contract(const std::string& text, int width) const {
  const QFontMetrics metrics(lTestLen.font());
  return editor::ContractPath(text, width, [&metrics](const std::string& s) {
    return metrics.horizontalAdvance(QString::fromStdString(s));
  });
}

void frmFmtCvt::Form_Load() {
  modLanguage::LoadFormLang(this);
  SavedCaption = Caption();
  lTestLen.hide();
  lTestLen.adjustSize();

  sourceFolder_ = plat::StripTrailingSeparator(modGlobal::GetCommandArg(1));
  targetFile_ = modGlobal::GetCommandArg(2);
  if (modGlobal::GetCommandArg(1).empty() || targetFile_.empty()) {
    Message("Input error!");
    Unload();
    return;
  }
  txtSrcProjFd.SetText(sourceFolder_);
  const std::string version = modZqpXml::GetXmlRootAttr(plat::PathJoin(sourceFolder_, "project.zqp"));
  const char first = version.empty() ? '\0' : version[0];
  if (first != '5' && first != '6' && first != '7') {
    Message("Incorrect project version!");
    Unload();
    return;
  }
  SourceVersion = first - '0';
  lBakProjFd.SetCaption(Contract(txtSrcProjFd.Text(), lBakProjFd.width()));
  lDestProjFile.SetCaption(Contract(targetFile_, lDestProjFile.width()));
  tmrStart.SetEnabled(true);
}

bool frmFmtCvt::CheckEssentialFiles() {
  try {
    if (sourceFolder_.rfind("\\\\", 0) == 0 || sourceFolder_.rfind("//", 0) == 0) {
      Message("It is not a local path!");
      return false;
    }
    if (!plat::IsFolder(sourceFolder_)) {
      Message("Project Folder \"" + sourceFolder_ + "\" does not exist!");
      return false;
    }
    for (const char* name : {"project.zqp", "media.zq", "index.html"}) {
      if (!plat::IsFile(plat::PathJoin(sourceFolder_, name))) {
        Message(std::string(name) + " does not exist!");
        return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbOKOnly, "CheckEssentialFiles");
    return false;
  }
}

void frmFmtCvt::CopyTemplate(const std::string& dstFolder) {
  const std::string program = plat::ProgramFolder();
  const std::string photo = plat::PathInFolder(dstFolder, project_.PhotoFile);
  const std::string kept = plat::PathInFolder(dstFolder, "bak." + project_.PhotoFile);
  if (photo.empty() || kept.empty()) throw std::runtime_error("The photo name \"" + project_.PhotoFile + "\" is no file name");
  if (plat::IsFile(photo)) modGlobal::MoveFileTo(photo, kept, true);
  const fs::copy_options options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  const std::string templ = plat::PathInFolder(plat::PathJoin(program, "template"), project_.template_);
  for (const std::string& from : {plat::PathJoin(program, "encfiles"), templ}) {
    std::error_code ec;
    if (from.empty() || !plat::IsFolder(from))
      throw std::runtime_error("The folder " + from + " does not exist");
    fs::copy(from, dstFolder, options, ec);
    if (ec) throw std::runtime_error("Cannot copy " + from + " to " + dstFolder + ": " + ec.message());
  }
  for (const char* name : {"index.jpg", "pic.jpg"}) modGlobal::RemoveFile(plat::PathJoin(dstFolder, name));
  if (plat::IsFile(kept)) modGlobal::MoveFileTo(kept, photo, true);
}

void frmFmtCvt::SetProgress(int value, bool redraw) {
  ProgBar.SetValue(value);
  SetCaption(SavedCaption + " - (" + std::to_string(value) + "%)");
  if (redraw) ProgBar.repaint();
}

void frmFmtCvt::ShowState(const std::string& text) {
  lCvtState.SetCaption(text);
  lCvtState.repaint();
}

bool frmFmtCvt::ReadyToStart() const {
  // A box shown in the first moments of the window keeps the program off
  // the accessibility bus for good: the work starts once the window has
  // been up a while.
  return isVisible() && shownTicks_ >= kStartAfterShownTicks;
}

void frmFmtCvt::tmrStart_Timer() {
  if (isVisible()) ++shownTicks_;
  if (ReadyToStart()) RunUpgrade();
}

void frmFmtCvt::RunUpgrade() {
  tmrStart.SetEnabled(false);
  try {
    Upgrade();
  } catch (const std::exception& e) {
    modDebug::ShowDebugMsg(e.what(), "tmrStart_Timer");
  }
  IsUpgradeBusy_ = false;
  if (!work_.empty()) modGlobal::RemoveFolder(work_);
  work_.clear();
  Unload();
}

void frmFmtCvt::Upgrade() {
  using modDebug::DebugStep;
  if (!CheckEssentialFiles()) return;
  const std::string oldMedia = plat::PathJoin(sourceFolder_, "media.zq");
  std::error_code ec;
  const double mediaBytes = static_cast<double>(fs::file_size(oldMedia, ec));
  if (!modGlobal::CheckDiskSpace(plat::TempFolder(), 2 * mediaBytes, false)) return;
  // Where the result goes needs room for it too, when that is elsewhere.
  const std::string targetFolder = plat::FolderOf(targetFile_);
  if (!modGlobal::CheckDiskSpace(targetFolder.empty() ? "." : targetFolder, mediaBytes, false)) return;

  // A Cancel clicked while the window waited for the work to begin counts.
  IsUpgradeBusy_ = true;
  DebugStep = "Load project.zqp";
  ShowState("Loading project.zqp ...");
  const std::string oldProject = plat::PathJoin(sourceFolder_, "project.zqp");
  const bool loaded = SourceVersion == 5   ? older_.Load_B5(oldProject)
                      : SourceVersion == 6 ? older_.Load_B6(oldProject)
                                           : older_.Load_Q7(oldProject);
  if (!loaded) return;

  DebugStep = "Get temp folder";
  std::string folder = "_zqFmtCvt_";
  if (!modGlobal::MakeTempFolder(folder)) return;
  work_ = folder;

  DebugStep = "check video/file/html";
  std::string removed;
  for (int i = static_cast<int>(project_.IndexItem.size()); i >= 1; --i) {
    if (project_.IndexItem[i - 1].Url.empty()) continue;
    project_.RemoveIndex(i);
    removed += (removed.empty() ? "" : ", ") + std::to_string(i);
  }
  if (!removed.empty()) {
    std::string msg = Text("msgRemoveSomeSlide",
                           "Quorvel 8 doesn't support inserted files, videos and html pages.Slide %s will be ignored.");
    modGlobal::ReplaceAll(msg, "%s", removed);
    Message(msg);
  }

  DebugStep = "Convert media.zq";
  ShowState("Converting media.zq ...");
  SetProgress(0);
  const bindings::MorletLibrary& api = bindings::MorletLib();
  auto start = SourceVersion == 5 ? api.B5Upgrade : SourceVersion == 6 ? api.B6Upgrade : api.Q7Upgrade;
  if (!api.GetZqLength || !start || !api.GetConvertTime || !api.StopConvert ||
      (SourceVersion == 5 && !api.GetB5FileHeaderDim))
    throw std::runtime_error(plat::LibraryMissingText(bindings::kMorletLibrary));
  const int32_t length = api.GetZqLength(oldMedia.c_str());
  if (length == 0) throw std::runtime_error("The recording in " + oldMedia + " has no length");
  const std::string media = plat::PathJoin(work_, "media.qvm");
  if (start(oldMedia.c_str(), media.c_str()) == 0) {
    Message(Text("msgFailed", "Upgrade failed!"));
    return;
  }
  appbase::PolledJob convert;
  convert.position = api.GetConvertTime;
  convert.stop = [&api] { api.StopConvert(); };
  convert.intervalMs = 100;
  convert.progress = [&](int32_t t) {
    const int value = static_cast<int>(std::nearbyint(static_cast<double>(t) / length * 90));
    SetProgress(std::clamp(value, 0, 90));
    ShowState(std::to_string(ProgBar.Value()) + "% Complete w Converting project ...");
  };
  convert.cancelled = [this] { return CancelRequested; };
  const appbase::JobResult r = appbase::WaitForJob(convert);
  if (r.end == appbase::JobEnd::Stopped) {
    modGlobal::RemoveFolder(work_);
    Message(Text("msgCanceled", "Upgrade has been canceled!"));
    return;
  }
  // The steps after the conversion cannot be stopped: a Cancel button
  // left enabled would take clicks and do nothing.
  cmdCancel.setEnabled(false);
  if (r.Done()) {
    SetProgress(90);
  } else {
    Message(Text("msgCvtZqError", "Convert project error!"));
  }
  if (!plat::IsFile(media)) {
    Message(Text("msgZqFailed", "Failed to upgrade project!"));
    return;
  }

  DebugStep = "Verify whole project";
  ShowState("Verifying whole project ...");
  const auto& core = bindings::CoreLib();
  if (!core.verifyWholeZqFile || !core.SetExtendDataInProject)
    throw std::runtime_error(plat::LibraryMissingText(bindings::kCoreLibrary));
  if (core.verifyWholeZqFile(media.c_str()) == 0) {
    Message(modLanguage::GetLangText("frmCommon", "msgVerifyZqErr", "Verify project error!"));
    return;
  }

  DebugStep = "Convert project.zqp";
  ShowState("Converting project.zqp ...");
  const std::string program = plat::ProgramFolder();
  if (SourceVersion == 5) {
    int32_t w = 0, h = 0;
    api.GetB5FileHeaderDim(oldMedia.c_str(), &w, &h);
    project_.MaxScreenSize = std::to_string(w) + "x" + std::to_string(h);
  }
  // The names come from the old project: a template that is not installed
  // becomes the default one, a photo name that names no plain file in the
  // folder the standard one.
  const std::string templ = plat::PathInFolder(plat::PathJoin(program, "template"), project_.template_);
  if (templ.empty() || !plat::IsFolder(templ)) project_.template_ = "default";
  if (plat::PathInFolder(work_, project_.PhotoFile).empty() ||
      plat::PathInFolder(work_, "bak." + project_.PhotoFile).empty())
    project_.PhotoFile = "photo.gif";
  project_.version = modZqpXml::GetXmlRootAttr(plat::PathJoin(program, "default.zqp"));
  older_.AudioSampleRate = "32000";
  const std::string newProject = plat::PathJoin(work_, "project.zqp");
  older_.Save(newProject);
  if (!plat::IsFile(newProject)) {
    Message(Text("msgZqpFailed", "Failed to upgrade project.zqp!"));
    return;
  }
  SetProgress(95, true);

  DebugStep = "Move files to " + sourceFolder_;
  ShowState("Overwriting files in project ...");
  CopyTemplate(work_);
  const std::string cursor = plat::PathJoin(work_, "icons/cursor.gif");
  const std::string oldCursor = plat::PathJoin(sourceFolder_, "icons/cursor.gif");
  if (plat::IsFile(oldCursor) && !modGlobal::CopyFileTo(oldCursor, cursor))
    throw std::runtime_error("Cannot copy " + oldCursor);
  const std::string photo = plat::PathJoin(work_, project_.PhotoFile);
  const std::string oldPhoto = plat::PathInFolder(sourceFolder_, project_.PhotoFile);
  const std::string photoFrom = !oldPhoto.empty() && plat::IsFile(oldPhoto)
                                    ? oldPhoto
                                    : plat::PathJoin(program, "encfiles/photo.gif");
  if (!modGlobal::CopyFileTo(photoFrom, photo)) throw std::runtime_error("Cannot copy " + photoFrom);
  const std::string points = plat::PathJoin(work_, "inteIndex.txt");
  const std::string oldPoints = plat::PathJoin(sourceFolder_, "inteIndex.txt");
  if (plat::IsFile(oldPoints) && !modGlobal::CopyFileTo(oldPoints, points))
    throw std::runtime_error("Cannot copy " + oldPoints);

  // Only a file that holds its project counts as the result.
  const bool embedded =
      core.SetExtendDataInProject(media.c_str(), newProject.c_str(), cursor.c_str(), photo.c_str(), points.c_str()) == 0;
  if (!embedded || !modGlobal::MoveFileTo(media, targetFile_, true) || !plat::IsFile(targetFile_)) {
    Message(Text("msgZqFailed", "Failed to upgrade project!"));
    return;
  }
  ShowState("100% Complete !");
  SetProgress(100, true);
  Message(Text("msgComplete", "Upgrade Complete!"));
}

void frmFmtCvt::Form_QueryUnload(bool& cancel, ui::UnloadMode mode) {
  (void)mode;
  if (IsUpgradeBusy_) cancel = true;
}
