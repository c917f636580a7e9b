// Importing topics of another project behind the selected row: their media
// cut out and joined by the extract tool, re-encoded to the open project's
// audio bit rate when it differs, joined into the open media at the row
// boundary and swapped in with a backup beside the ".qvm", then the topics
// inserted into the grid as one undo step.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "appbase/bindings/advedit_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "appbase/project_helpers.h"
#include "appbase/project_media.h"
#include "editor/extract/frmExtract.h"
#include "editor/extract/modExtract.h"
#include "editor/program/frmEditor.h"
#include "editor/program/frmImport.h"
#include "editor/program/import_rules.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "shared/model/project_rewrite.h"
#include "shared/projects/frmProgress.h"
#include "shared/projects/media_commit.h"
#include "shared/projects/modEditor.h"
#include "shared/projects/open_project.h"
#include "shared/projects/project_backups.h"
#include "shared/projects/project_pages.h"

namespace {

std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmEditor", key, def); }

void Say(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly); }

int64_t FileBytes(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(n);
}

bool ShowExtract(modExtract::ExtractJob& job, QWidget* owner) {
  job.bExtractOK = true;
  frmExtract extract(job, owner);
  extract.Show(true);
  return job.bExtractOK && plat::IsFile(plat::PathJoin(job.ExtractDstFolder, "media.zq"));
}

// A backup that costs nothing and leaves the original in place: a second
// name for the same file, else a copy.
bool KeepBackup(const std::string& file, const std::string& backup) {
  modGlobal::RemoveFile(backup);
  if (::link(file.c_str(), backup.c_str()) == 0) return true;
  return modGlobal::CopyFileTo(file, backup);
}

// A temporary folder of one import, removed whichever way the import ends.
struct TempFolderGuard {
  std::string path;
  ~TempFolderGuard() {
    if (!path.empty()) modGlobal::RemoveFolder(path);
  }
};

void SyncFolderOf(const std::string& path) {
  const int fd = ::open(plat::FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool frmEditor::ReEncodeAudio(const std::string& src, const std::string& dst, int32_t kbps) {
  std::string tmpl = Lang("msgReEncoding", "Re-encoding... (%s%)");
  auto status = [&tmpl](int p) {
    std::string t = tmpl;
    modGlobal::ReplaceAll(t, "%s", std::to_string(p));
    return t;
  };
  frmProgress progress(this);
  progress.Init(Lang("msgReEncAudio", "Re-encode Audio"), status(0));
  progress.Show(false);
  setEnabled(false);
  ui::DoEvents();
  auto finish = [&](bool ok) {
    setEnabled(true);
    progress.Finish();
    progress.Unload();
    if (!ok)
      Say(Lang("msgReEncErr", "Failed to import projects! (An error occurred while re-encoding audio)"));
    return ok;
  };
  const auto getLength = bindings::CoreLib().GetLength;
  const int32_t length = getLength ? getLength(src.c_str()) : 0;
  const auto start = bindings::AdvEditLib().zqAudioReEncode;
  const auto state = bindings::AdvEditLib().zqGetAudioReEncodeState;
  if (!start || !state || start(src.c_str(), dst.c_str(), kbps) == 0) return finish(false);
  appbase::PolledJob job;
  job.position = state;
  job.intervalMs = 100;
  // A job that stops moving is a failure, not a wait without end.
  job.stallLimitMs = 120000;
  job.progress = [&](int32_t s) {
    const int p = length > 0 ? static_cast<int>(std::nearbyint(std::min(100.0, 100.0 * s / length))) : 0;
    progress.ProgBar.SetValue(p);
    progress.lStatus.SetCaption(status(p));
  };
  return finish(appbase::WaitForJob(job).Done());
}

void frmEditor::Import_Click() {
  using modEditorState::bSeeking;
  if (bSeeking) return;
  ExecStop(false);
  std::string step;
  try {
    if (zqplayer && zqplayer->get_PlayState() == 1) {
      Say(Lang("msgImportPlay", "Please stop playing before you import."));
      return;
    }
    if (SelectedRows().size() != 1) {
      Say(Lang("msgImportPos", "Please select the one row behind which the topics go."));
      return;
    }
    if (m_grid.CanUndo() || ImportNotSaved()) {
      Say(Lang("msgImportSave", "Please save the project first."));
      return;
    }
    if (m_inte.Count() + m_inte.DelCount() > 0 &&
        ui::MsgBox(Lang("msgDelInteIdx", "The collected index points of this project will be discarded. Go on?"),
                   ui::vbOKCancel) == ui::vbCancel)
      return;

    step = "Imported .qvm";
    const std::string P = modEditor::SelectImportProject(m_importDialog);
    if (P.empty()) return;
    modExtract::ExtractJob job;
    job.ExtractSrcMedia = P;
    // The imported project's pages lie beside it.
    job.ExtractSrcFolder = modPages::PagesFolderOf(P);
    if (!plat::IsFile(P)) {
      Say("Import error! .qvm file does not exist!");
      return;
    }
    if (!IsZqFmtCompatible(P)) return;
    const auto lockState = bindings::CoreLib().GetECTState;
    const int32_t locked = lockState ? lockState(P.c_str()) : -1;
    if (locked == 1) {
      Say(Lang("msgImportEncrypt", "Failed to import protected file!"));
      return;
    }
    if (locked != 0) {
      Say("Failed to get encryption state! (open file error)");
      return;
    }
    if (!modGlobal::CheckDiskSpace(plat::TempFolder(),
                                   2.0 * static_cast<double>(FileBytes(P) + FileBytes(session_.MediaFile())), false))
      return;
    if (!modGlobal::VerifyProjectMedia(P, true, false)) return;

    std::string importFolder = "_zq1";
    if (!modGlobal::MakeTempFolder(importFolder)) return;
    TempFolderGuard importGuard{importFolder};
    job.ExtractDstFolder = importFolder;
    if (!job.InitSplitData(true)) throw std::runtime_error("The work folder cannot be made");
    {
      frmImport topics(job, this);
      topics.Show(true);
    }
    if (!modEditorState::bImportAccepted) return;
    if (!ShowExtract(job, this)) {
      ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!"), ui::vbExclamation);
      modGlobal::RemoveFolder(importFolder);
      return;
    }
    const std::string imported = plat::PathJoin(importFolder, "media.zq");
    const auto bitrate = bindings::CoreLib().GetAudioBitrate;
    const int32_t f = bitrate ? bitrate(session_.MediaFile().c_str()) : 0;
    const int32_t g = bitrate ? bitrate(imported.c_str()) : 0;
    if (f != g) {
      const std::string again = plat::PathJoin(importFolder, "media_reencode.zq");
      if (!ReEncodeAudio(imported, again, f)) {
        modGlobal::RemoveFolder(importFolder);
        return;
      }
      modGlobal::RemoveFile(imported);
      if (!modGlobal::MoveFileTo(again, imported, false)) {
        modGlobal::RemoveFolder(importFolder);
        return;
      }
    }
    if (!modGlobal::CheckMediaSizeLimit(FileBytes(imported))) {
      modGlobal::RemoveFolder(importFolder);
      return;
    }
    job.ExtractIndex.UpdatePos();
    CIndex topicsIndex;
    job.ExtractIndex.CopyTo(topicsIndex);

    step = "Project .qvm";
    const int n = m_grid.GetNextZq(m_grid.SelectedRow());
    int32_t a = n >= 1 ? CellNumber(m_grid.GetPos(n)) : -1;
    job.ExtractSrcMedia = session_.MediaFile();
    job.ExtractSrcFolder = session_.Folder();
    std::string mergeFolder = "_zq2";
    if (!modGlobal::MakeTempFolder(mergeFolder)) return;
    TempFolderGuard mergeGuard{mergeFolder};
    job.ExtractDstFolder = mergeFolder;

    step = "Merge .qvm";
    const auto getLength = bindings::CoreLib().GetLength;
    const int32_t v = getLength ? getLength(session_.MediaFile().c_str()) : 0;
    if (!job.InitSplitData(false)) throw std::runtime_error("The work folder cannot be made");
    if (!modGlobal::MoveFileTo(imported, plat::PathJoin(job.WorkFolder(), "import.zq"), false)) return;
    const importRules::JoinPlan plan = importRules::PlanJoin(a, v);
    if (plan.copySource &&
        !modGlobal::CopyFileTo(session_.MediaFile(), plat::PathJoin(job.WorkFolder(), "src.zq")))
      throw std::runtime_error("The open recording cannot be copied");
    for (const auto& [b, e] : plan.pieces)
      job.ExtractIndex.Add("", std::to_string(b), "", "", "", std::to_string(e), false);
    job.MergeList = plan.appendList;
    const bool joined = ShowExtract(job, this);
    const std::string merged = plat::PathJoin(mergeFolder, "media.zq");
    if (!joined || !modGlobal::VerifyProjectMedia(merged, true, false)) {
      if (!joined)
        ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!"),
                   ui::vbExclamation);
      modGlobal::RemoveFolder(mergeFolder);
      return;
    }

    // The swap: the old recording stays under a second name beside the
    // project until the next save; the new one takes its place in one step.
    step = "Swap .qvm";
    const std::string marker = modInit::MoveMarkerFile();
    const modInit::BackupFiles backups = modInit::BesideMediaBackups();
    const std::string zqpFile = plat::PathJoin(session_.Folder(), "project.zqp");
    if (FILE* m = std::fopen(marker.c_str(), "w")) std::fclose(m);
    if (!KeepBackup(session_.MediaFile(), backups.media) || !modGlobal::CopyFileTo(zqpFile, backups.project)) {
      modGlobal::RemoveFile(backups.media);
      modGlobal::RemoveFile(backups.project);
      modGlobal::RemoveFile(marker);
      Say("Move file error!");
      modGlobal::RemoveFolder(mergeFolder);
      return;
    }
    SyncFolderOf(backups.media);
    mediaCommit::EmbedFiles files;
    files.project = zqpFile;
    files.cursor = plat::PathJoin(plat::PathJoin(session_.Folder(), "icons"), "cursor.gif");
    files.photo = modGlobal::PhotoToEmbed(session_.Folder(), session_.Project().PhotoFile);
    files.points = plat::PathJoin(session_.Folder(), "inteIndex.txt.none");
    const std::string why = mediaCommit::ReplaceMedia(merged, session_.MediaFile(), files, {});
    if (!why.empty()) {
      // The old recording never left its place.
      modGlobal::RemoveFile(backups.media);
      modGlobal::RemoveFile(backups.project);
      modGlobal::RemoveFile(marker);
      ui::MsgBox("Move file error! (" + why + ")", ui::vbOKOnly, "Import_Click");
      modGlobal::RemoveFolder(mergeFolder);
      return;
    }
    modGlobal::RemoveFile(marker);
    modGlobal::RemoveFolder(mergeFolder);

    const int r0 = m_grid.SelectedRow();
    int behind = r0;
    if (a == -1) a = v;
    for (int i = 1; i <= topicsIndex.Count(); ++i) {
      step = "Insert index=" + std::to_string(i) + ", " + std::to_string(m_grid.Rows());
      CIndexItem it = topicsIndex.Item[static_cast<size_t>(i - 1)];
      if (!it.Url.empty()) {
        const std::string from = modPages::PageFolderOfUrl(it.Url);
        const std::string q = editor::CreateHtmlFolder();
        const std::string url = importRules::MovePageUrl(it.Url, plat::FileNameOf(q));
        if (from.empty() || q.empty() || url.empty()) continue;
        const std::string source = plat::PathJoin(importFolder, from);
        if (plat::IsFolder(source) && !modGlobal::ReplaceFolder(source, q)) modPages::CopyFolderPlain(source, q);
        it.Url = url;
      } else {
        it.pos = std::to_string(CellNumber(it.pos) + a);
        it.PosEnd = std::to_string(CellNumber(it.PosEnd) + a);
      }
      if (i > 1) m_grid.SetGroup();
      // Each topic goes behind the one before and is selected itself, so
      // the topics keep their order.
      m_grid.Import(behind, it.title, it.pos, it.RecDate, it.Url, it.PosEnd);
      m_grid.SelectedRow(++behind);
    }
    step = "Set SelectedRow = " + std::to_string(r0) + ", " + std::to_string(m_grid.Rows());
    m_grid.SelectedRow(r0);
    ReloadMedia();
    m_grid.duration = getLength ? getLength(session_.MediaFile().c_str()) : 0;
    editor::RewriteOptions options;
    options.chkIndexType = chkIndexType.Value();
    options.chkDefaultCursor = chkDefaultCursor.Value();
    options.forImport = true;
    if (!editor::WriteProjectFromGrid(m_grid, zqp1, options, session_.MediaFile(), step))
      throw std::runtime_error("The project file cannot be saved");
    step = "Delete inteIndex.txt";
    m_inte.ClearAll();
    modGlobal::RemoveFile(plat::PathJoin(session_.Folder(), "inteIndex.txt"));
    const auto embed = bindings::CoreLib().SetExtendDataInProject;
    if (!embed || embed(session_.MediaFile().c_str(), files.project.c_str(), files.cursor.c_str(),
                        files.photo.c_str(), plat::PathJoin(session_.Folder(), "inteIndex.txt").c_str()) != 0)
      throw std::runtime_error("The project data cannot be embedded");
    step = "LoadSlide " + std::to_string(m_grid.SelectedRow()) + ", " + std::to_string(m_grid.Rows());
    LoadSlide(m_grid.SelectedRow());
    SetToolbar();
  } catch (const std::exception& e) {
    modDebug::DebugStep = step;
    modDebug::ShowDebugMsg(e.what(), "Import_Click");
  }
}

bool frmEditor::ImportNotSaved() const {
  std::error_code ec;
  for (const modInit::BackupFiles& b : {modInit::WorkingFolderBackups(), modInit::BesideMediaBackups()})
    if (std::filesystem::exists(b.media, ec)) return true;
  return false;
}
