#include "export/frmSWF.h"

#include <filesystem>
#include <stdexcept>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "appbase/project_file.h"
#include "export/mp3_cut_list.h"
#include "export/mp4_package.h"
#include "export/swf_package.h"
#include "plat/base/file_io.h"
#include "plat/base/library_text.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

using namespace zqexport;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "frmSWF";
constexpr uint32_t kPollMs = 300;
constexpr int64_t kLargePieceKB = 5120;

std::string StepText(const char* key) { return modLanguage::GetLangText(kSection, key, ""); }

// A file the result needs: missing, the job says so instead of passing for
// complete.
void CopyNeeded(const std::string& from, const std::string& to) {
  if (from.empty() || !plat::IsFile(from)) throw std::runtime_error("The file \"" + from + "\" is missing");
  std::error_code ec;
  fs::create_directories(plat::FolderOf(to), ec);
  if (!modGlobal::CopyFileTo(from, to)) throw std::runtime_error("Cannot copy \"" + from + "\" to \"" + to + "\"");
}

}  // namespace

frmSWF::frmSWF(const appbase::ProjectSession& session)
    : CExportStepWindow(session, {kSection, "swf", session.Folder() + ".swf",
                                  {"txtOptimize", "txtSplit", "txtConvert"}, kSection, "txtOptimize"}) {}

std::string frmSWF::Piece(int k) const { return plat::PathJoin(WorkFolder, "media" + std::to_string(k) + ".qvm"); }

void frmSWF::CopySwfFolder() {
  modDebug::DebugStep = "Index.Add";
  PieceIndex = NumberedPieces(session_.Project().IndexItem);
  if (PieceIndex.Count() == 0) throw std::runtime_error("The project has no recorded index item");

  modDebug::DebugStep = "Copy swf folder";
  if (plat::IsFolder(WorkFolder)) modGlobal::RemoveFolder(WorkFolder);
  const std::string flash = plat::PathJoin(plat::ProgramFolder(), "flash");
  const std::string templ = plat::PathJoin(flash, "default");
  std::error_code ec;
  fs::create_directories(WorkFolder, ec);
  if (!ec) fs::copy(templ, WorkFolder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) throw std::runtime_error("Cannot copy " + templ + " to " + WorkFolder + ": " + ec.message());
  for (const char* movie : {"avm1movie.swf", "slideshow2.swf"})
    CopyNeeded(plat::PathJoin(flash, movie), plat::PathJoin(WorkFolder, movie));
  for (const char* folder : {"prj", "slides", "icons"}) fs::create_directories(plat::PathJoin(WorkFolder, folder), ec);
  CopyNeeded(session_.ProjectFilePath(),
             plat::PathJoin(WorkFolder, "prj/project.xml"));
}

bool frmSWF::RunStep2() {
  CopySwfFolder();
  modDebug::DebugStep = "SplitFile";
  if (!RunSplitStep()) return false;
  if (!SetDimensions()) return false;
  modDebug::DebugStep = "Create project.js";
  if (!WriteProjectJs()) throw std::runtime_error("Cannot write project.js in " + WorkFolder);
  return true;
}

bool frmSWF::RunSplitStep() {
  const std::string commands = plat::PathJoin(WorkFolder, "split.txt");
  modDebug::DebugStep = "Create split.txt, " + commands;
  const std::string text = StepText("txtSplit");
  const auto pieces = Mp3Pieces(PieceIndex, MediaDuration, WorkFolder);
  if (!plat::WriteFileAtomic(commands, SplitCommandText(pieces))) {
    modDebug::ShowDebugMsg("cannot be written", "Split");
    EndStep(lStep2, text, StepEnd::Failed);
    return false;
  }
  modDebug::DebugStep = "zqEditor.Split";
  if (!zqEditor.Start(session_.MediaFile(), commands)) {
    modDebug::ShowDebugMsg(std::string("Library component `") + kEditorLibrary + "` missing", "Split");
    EndStep(lStep2, text, StepEnd::Failed);
    return false;
  }
  StartStep(lStep2);
  appbase::PolledJob split;
  split.position = [this] { return zqEditor.Position(); };
  split.stop = [this] { zqEditor.Cancel(); };
  split.intervalMs = kPollMs;
  split.progress = [&](int32_t t) {
    if (MediaDuration > 0 && t <= MediaDuration) ShowStepProgress(lStep2, text, t * 100.0 / MediaDuration);
  };
  split.cancelled = [this] { return CancelRequested; };
  // A split that failed leaves pieces missing, which is told below.
  if (appbase::WaitForJob(split).end == appbase::JobEnd::Stopped) {
    EndStep(lStep2, text, StepEnd::Cancelled);
    return false;
  }
  // Every piece the list names must be there: a gap is the split's failure.
  for (int k = 1; k <= PieceIndex.Count(); ++k)
    if (!plat::IsFile(Piece(k))) {
      EndStep(lStep2, text, StepEnd::Failed);
      ui::MsgBox("The recording \"" + session_.MediaFile() + "\" could not be split.");
      return false;
    }
  ProgressBar1.SetValue(100);
  EndStep(lStep2, text, StepEnd::Finished);
  return true;
}

bool frmSWF::SetDimensions() {
  modDebug::DebugStep = "set dimision";
  const std::string xml = plat::PathJoin(WorkFolder, "prj/project.xml");
  CProjectFile copy;
  if (!copy.Load(xml)) throw std::runtime_error("Cannot load " + xml);
  RemoveInsertedItems(copy);
  const auto& core = bindings::CoreLib();
  for (size_t n = 1; n <= copy.IndexItem.size(); ++n) {
    int32_t w = 0, h = 0;
    if (!core.GetFileHeaderDim || core.GetFileHeaderDim(Piece(static_cast<int>(n)).c_str(), &w, &h) == -1) {
      ui::MsgBox("frame dimension error! pos=" + copy.IndexItem[n - 1].pos);
      return false;
    }
    const Size fit = FitSwfSize({w, h});
    copy.IndexItem[n - 1].size = std::to_string(fit.width) + "x" + std::to_string(fit.height);
  }
  if (!copy.SaveToXml(xml)) throw std::runtime_error("Cannot write " + xml);
  return true;
}

bool frmSWF::RunStep3() {
  modDebug::DebugStep = "ConvertFile";
  return RunConvertStep();
}

bool frmSWF::RunConvertStep() {
  const std::string text = StepText("txtConvert");
  const bindings::ConvertLibrary& api = bindings::ConvertLib();
  const auto& core = bindings::CoreLib();
  if (!api.Zq2SwfEx || !api.Zq2SwfFrameTime || !api.Zq2SwfAudioTime || !api.StopZq2Swf) {
    EndStep(lStep3, text, StepEnd::Failed);
    ui::MsgBox(plat::LibraryMissingText(bindings::kConvertLibrary));
    return false;
  }
  StartStep(lStep3);
  const int n = PieceIndex.Count();
  for (int k = 1; k <= n; ++k) {
    if (modGlobal::GetFileSizeKB(Piece(k)) <= kLargePieceKB) continue;
    if (ui::MsgBox(PieceIndex.Item[k - 1].title + "\r\n" + StepText("msgNot"), ui::vbYesNo) == ui::vbNo) {
      EndStep(lStep3, text, StepEnd::Cancelled);
      return false;
    }
  }
  const std::string cursor = plat::PathJoin(session_.Folder(), "icons/cursor.gif");
  double done = 0;
  for (int k = 1; k <= n; ++k) {
    const std::string piece = Piece(k);
    const std::string movie = plat::PathJoin(WorkFolder, "slides/" + std::to_string(k) + ".swf");
    const int32_t length = core.GetLength ? core.GetLength(piece.c_str()) : 0;
    int32_t w = 0, h = 0;
    if (core.GetFileHeaderDim) core.GetFileHeaderDim(piece.c_str(), &w, &h);
    const Size fit = FitSwfSize({w, h});
    auto failed = [&] {
      EndStep(lStep3, text, StepEnd::Failed);
      ui::MsgBox("The part \"" + piece + "\" could not be converted to a movie.");
      return false;
    };
    if (api.Zq2SwfEx(piece.c_str(), movie.c_str(), cursor.c_str(), fit.width, fit.height) == 0) return failed();
    appbase::PolledJob convert;
    convert.position = api.Zq2SwfFrameTime;
    convert.stop = [&api] { api.StopZq2Swf(); };
    convert.intervalMs = kPollMs;
    convert.progress = [&](int32_t f) {
      const int32_t a = api.Zq2SwfAudioTime();
      if (MediaDuration > 0) {
        const double p = (done + (f + a) / 2.0) * 100 / MediaDuration;
        if (p >= 0 && p <= 100) ShowStepProgress(lStep3, text, p);
      }
    };
    convert.cancelled = [this] { return CancelRequested; };
    const appbase::JobResult r = appbase::WaitForJob(convert);
    if (r.end == appbase::JobEnd::Stopped) {
      EndStep(lStep3, text, StepEnd::Cancelled);
      return false;
    }
    // A failed movie ends the wait instead of holding it.
    if (!r.Done() || !plat::IsFile(movie)) return failed();
    modGlobal::RemoveFile(piece);
    done += std::max(length, 0);
  }
  ProgressBar1.SetValue(100);
  EndStep(lStep3, text, StepEnd::Finished);
  AddProjectFiles();
  modGlobal::RemoveFile(plat::PathJoin(WorkFolder, "split.txt"));
  return true;
}

void frmSWF::AddProjectFiles() {
  const CProjectFile& project = session_.Project();
  const std::string& folder = session_.Folder();
  if (!project.SoundFile.empty()) {
    modDebug::DebugStep = "Background sound";
    const auto volume = BackgroundVolume(project.SoundVolume);
    if (!volume) throw std::runtime_error("The sound volume \"" + project.SoundVolume + "\" is not 0 to 10");
    // Names from the project name files of its folder, under the same name.
    const std::string sound = plat::PathInFolder(folder, project.SoundFile);
    CopyNeeded(sound, plat::PathJoin(WorkFolder, project.SoundFile));
    const std::string page = plat::PathJoin(WorkFolder, "index.html");
    std::string html;
    if (!plat::ReadWholeFile(page, html)) throw std::runtime_error("Cannot read " + page);
    if (!plat::WriteFileAtomic(page, InsertBackgroundSound(html, project.SoundFile, *volume)))
      throw std::runtime_error("Cannot write " + page);
  }
  modDebug::DebugStep = "Photo background";
  std::string projectPage;
  // A project without a page of its own names no photo background.
  if (plat::ReadWholeFile(plat::PathJoin(folder, "index.html"), projectPage)) {
    const std::string name = FindPhotoBackground(projectPage, "photo");
    if (!name.empty()) {
      const std::string icons = plat::PathJoin(folder, "icons");
      CopyNeeded(plat::PathInFolder(icons, name), plat::PathJoin(WorkFolder, "icons/" + name));
    }
  }
  modDebug::DebugStep = "Copy photo";
  const std::string photo = plat::PathInFolder(folder, project.PhotoFile);
  if (!photo.empty() && plat::IsFile(photo)) CopyNeeded(photo, plat::PathJoin(WorkFolder, project.PhotoFile));
}

bool frmSWF::MoveResult() {
  modDebug::DebugStep = "Move to destination folder";
  ReplaceFolder(WorkFolder, Setup().destination);
  return true;
}
