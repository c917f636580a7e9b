// Exporting the selected rows as a new project: their media ranges cut out
// and joined by the extract tool, a project file made from the open one's,
// the pages they name carried beside the new ".qvm".  The open project is
// not changed.
#include "appbase/bindings/core_library.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "editor/extract/frmExtract.h"
#include "editor/extract/modExtract.h"
#include "editor/program/frmEditor.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/media_commit.h"
#include "shared/projects/modEditor.h"
#include "shared/projects/project_folders.h"
#include "shared/projects/project_pages.h"

namespace {

std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmEditor", key, def); }

}  // namespace

void frmEditor::Export_Click() {
  using modEditorState::bSeeking;
  if (bSeeking) return;
  ExecStop(false);
  std::string exportFolder;
  try {
    modDebug::DebugStep = "check";
    if (m_grid.CanUndo()) {
      ui::MsgBox(Lang("msgExportSave", "Please save the project before you export parts of it."), ui::vbOKOnly);
      return;
    }
    bool media = false;
    for (int r = 1; r <= m_grid.Rows() && !media; ++r) media = m_grid.selected(r) && m_grid.GetUrl(r).empty();
    if (!media) {
      ui::MsgBox(Lang("msgExportHtmlOnly", "Please select at least one part of the recording to export."),
                 ui::vbOKOnly);
      return;
    }
    modDebug::DebugStep = "SelectExportProject";
    ui::FileDialogOptions dialog;
    const std::string target = modEditor::SelectExportProject(dialog, modEditorState::LastExportFolder);
    if (target.empty()) return;
    modEditorState::LastExportFolder = plat::FolderOf(target);

    modDebug::DebugStep = "export folder";
    exportFolder = modGlobal::NewWorkingFolder();
    if (exportFolder.empty()) {
      modDebug::ShowDebugMsg("No folder for the export can be made", "Export_Click");
      return;
    }
    modExtract::ExtractJob job;
    job.ExtractDstFolder = exportFolder;
    job.ExtractSrcMedia = session_.MediaFile();
    job.ExtractSrcFolder = modPages::PagesFolderOf(session_.MediaFile());
    if (!job.InitSplitData(true)) throw std::runtime_error("The work folder cannot be made");
    for (int r = 1; r <= m_grid.Rows(); ++r)
      if (m_grid.selected(r))
        job.ExtractIndex.Add(m_grid.GetTitle(r), m_grid.GetPos(r), m_grid.GetDate(r), m_grid.GetUrl(r), "",
                             m_grid.GetEnd(r), false);
    job.bExtractOK = true;
    {
      frmExtract extract(job, this);
      extract.Show(true);
    }
    const std::string joined = plat::PathJoin(exportFolder, "media.zq");
    if (!job.bExtractOK || !plat::IsFile(joined)) {
      ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!"),
                 ui::vbExclamation);
      modGlobal::RemoveFolder(exportFolder);
      return;
    }
    job.ExtractIndex.UpdatePos();
    modDebug::DebugStep = "verify";
    if (!modGlobal::VerifyProjectMedia(joined, true, false)) {
      modGlobal::RemoveFolder(exportFolder);
      return;
    }

    modDebug::DebugStep = "project file";
    CProjectFile project;
    if (!project.Load(plat::PathJoin(session_.Folder(), "project.zqp")))
      throw std::runtime_error("The project file cannot be read");
    project.RemoveIndex(-99);
    const auto getLength = bindings::CoreLib().GetLength;
    project.set_duration(getLength ? getLength(joined.c_str()) : 0);
    int32_t w = 0, h = 0;
    if (const auto dim = bindings::CoreLib().GetFileHeaderDim) dim(joined.c_str(), &w, &h);
    project.MaxScreenSize = std::to_string(w) + "x" + std::to_string(h);
    std::vector<std::string> urls;
    for (int i = 1; i <= job.ExtractIndex.Count(); ++i) {
      const CIndexItem& it = job.ExtractIndex.Item[static_cast<size_t>(i - 1)];
      std::string title = it.title;
      if (i == 1 && title.rfind("...", 0) == 0) title = title.substr(3);
      project.AddIndex(title, it.pos, it.RecDate, it.Url, "", "", false, 0);
      urls.push_back(it.Url);
    }
    const std::string zqp = plat::PathJoin(exportFolder, "project.zqp");
    if (!project.Save(zqp)) throw std::runtime_error("The new project file cannot be written");

    modDebug::DebugStep = "embed and move";
    mediaCommit::EmbedFiles files;
    files.project = zqp;
    files.cursor = plat::PathJoin(plat::PathJoin(session_.Folder(), "icons"), "cursor.gif");
    files.photo = modGlobal::PhotoToEmbed(session_.Folder(), session_.Project().PhotoFile);
    files.points = plat::PathJoin(exportFolder, "inteIndex.txt");  // none: the new project has no points
    const std::vector<std::string> pages = modPages::PageFoldersOf(urls);
    const std::string why = mediaCommit::ReplaceMedia(joined, target, files, [&] {
      return modPages::WritePages(exportFolder, target, pages, false);
    });
    if (!why.empty()) throw std::runtime_error(why);
    modGlobal::RemoveFolder(exportFolder);
  } catch (const std::exception& e) {
    // The export folder stays for a look at what went wrong; the open
    // project was not touched.
    modDebug::ShowDebugMsg(e.what(), "Export_Click");
  }
}
