// The main window's save: the media rebuilt from the kept pieces through the
// extract tool when the rows no longer match it, the project file rewritten
// from the grid, and both put in the place of the ".qvm" in one step.
#include <QApplication>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/media_zq.h"
#include "appbase/project_helpers.h"
#include "appbase/project_media.h"
#include "editor/extract/frmExtract.h"
#include "editor/extract/modExtract.h"
#include "editor/program/frmEditor.h"
#include "editor/program/frmSetVol.h"
#include "editor/program/modSetVol.h"
#include "editor/program/save_rules.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"
#include "shared/model/inte_remap.h"
#include "shared/model/project_rewrite.h"
#include "shared/projects/media_commit.h"
#include "shared/projects/project_backups.h"
#include "shared/projects/project_pages.h"

namespace {

using modEditorState::bSeeking;
using modEditorState::nVolPercent;

std::string Lang(const char* key, const char* def = "") { return modLanguage::GetLangText("frmEditor", key, def); }

// A file of the session's working folder.
std::string Working(const appbase::ProjectSession& session, const char* name) {
  return plat::PathJoin(session.Folder(), name);
}

// A new file "<temp>/inte_XXXXXX" for the carried-over index points.
std::string NewInteFile() {
  std::string path = plat::PathJoin(plat::TempFolder(), "inte_XXXXXX");
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return "";
  ::close(fd);
  return path;
}

void SaveFailed(const std::string& why) {
  std::string text = Lang("msgSaveFailed", "Failed to save project! (%s)\nThe project is as it was before.");
  modGlobal::ReplaceAll(text, "%s", why);
  ui::MsgBox(text, ui::vbExclamation);
}

}  // namespace

void frmEditor::SetSaveButton(bool on) {
  if (QAction* a = Toolbar1.Button("Save")) a->setEnabled(on);
}

void frmEditor::Save_Click() { SaveProjectNow(); }

bool frmEditor::SaveProjectNow() {
  if (bSeeking) return false;
  ExecStop(false);
  SetSaveButton(false);
  std::string extractFolder;
  std::string inteFile;
  // Undone when the new state cannot be put in place.
  std::vector<std::pair<std::string, std::string>> positions;
  bool projectRewritten = false;
  const std::string zqpFile = Working(session_, "project.zqp");
  const std::string zqpBefore = zqpFile + ".before-save";
  auto abortAndReenable = [&] {
    if (!extractFolder.empty()) modGlobal::RemoveFolder(extractFolder);
    if (!inteFile.empty()) modGlobal::RemoveFile(inteFile);
    if (projectRewritten) {
      modGlobal::MoveFileTo(zqpBefore, zqpFile, true);
      zqp1.Load(zqpFile);
    }
    if (!positions.empty()) m_grid.RestorePositions(positions);
    SetSaveButton(true);
    return false;
  };
  try {
    m_strSaveStep = "Save temp inteIndex.txt";
    if (editor::IsIndexTimelineChanged(m_grid, m_inte, static_cast<int32_t>(zqp1.duration()))) {
      inteFile = NewInteFile();
      if (inteFile.empty() || !editor::RemapInteIndex(m_grid, m_inte, inteFile)) {
        SaveFailed("the collected index points cannot be written");
        return abortAndReenable();
      }
    }

    m_strSaveStep = "Set temp folder";
    extractFolder = "_zq2";
    if (!modGlobal::MakeTempFolder(extractFolder)) {
      extractFolder.clear();
      if (!inteFile.empty()) modGlobal::RemoveFile(inteFile);
      return false;
    }

    m_strSaveStep = "checksplit()";
    const auto getLength = bindings::CoreLib().GetLength;
    const int32_t mediaLength = getLength ? getLength(session_.MediaFile().c_str()) : 0;
    const bool rebuild = saveRules::checksplit(m_grid, mediaLength, [this](int32_t t, bool first) {
      return modMediaZq::IsKeyFrameTime(t, first, session_.MediaFile());
    });
    const std::string newMedia = plat::PathJoin(extractFolder, "media.zq");
    if (rebuild) {
      const std::optional<int32_t> size = modGlobal::GetFileLength(session_.MediaFile());
      const double need =
          3.0 * (size ? *size : static_cast<double>(modGlobal::GetFileSizeKB(session_.MediaFile())) * 1024);
      if (!modGlobal::CheckDiskSpace(extractFolder, need, false)) return abortAndReenable();
      modExtract::ExtractJob job;
      job.ExtractDstFolder = extractFolder;
      if (!job.InitSplitData(true)) {
        SaveFailed("the work folder cannot be made");
        return abortAndReenable();
      }
      job.ExtractSrcMedia = session_.MediaFile();
      job.ExtractSrcFolder = session_.Folder();
      saveRules::AddKeptPieces(m_grid, job.ExtractIndex);
      job.bExtractOK = true;
      {
        frmExtract extract(job, this);
        extract.Show(true);
      }
      if (!job.bExtractOK || !plat::IsFile(newMedia)) {
        ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!"),
                   ui::vbExclamation);
        return abortAndReenable();
      }
      m_strSaveStep = "verify";
      if (!modGlobal::VerifyProjectMedia(newMedia, true, false)) return abortAndReenable();
    }

    // A changed volume: the media written again from the rebuilt file or
    // from the project's own, every audio record at the volume.
    const bool volumeChanged = nVolPercent != 100;
    if (volumeChanged) {
      m_strSaveStep = "Adjust Volume";
      std::string source = session_.MediaFile();
      if (rebuild) {
        source = plat::PathJoin(extractFolder, "media.tmp.zq");
        if (!modGlobal::MoveFileTo(newMedia, source, false)) {
          SaveFailed("the rebuilt recording cannot be moved aside");
          return abortAndReenable();
        }
      } else {
        const std::optional<int32_t> size = modGlobal::GetFileLength(session_.MediaFile());
        const double need =
            2.0 * (size ? *size : static_cast<double>(modGlobal::GetFileSizeKB(session_.MediaFile())) * 1024);
        if (!modGlobal::CheckDiskSpace(extractFolder, need, false)) return abortAndReenable();
      }
      if (!modSetVol::DoVolumeSave(this, extractFolder, source) || !plat::IsFile(newMedia)) return abortAndReenable();
      if (rebuild) modGlobal::RemoveFile(source);
      m_strSaveStep = "verify";
      if (!modGlobal::VerifyProjectMedia(newMedia, true, false)) return abortAndReenable();
    }
    const bool replaceMedia = rebuild || volumeChanged;

    // The project file as the new state has it, kept aside until that
    // state is in place.
    if (!modGlobal::CopyFileTo(zqpFile, zqpBefore)) {
      SaveFailed("the project file cannot be kept");
      return abortAndReenable();
    }
    projectRewritten = true;
    positions = m_grid.SavePositions();
    if (rebuild) m_grid.UpdatePos();
    editor::RewriteOptions options;
    options.chkIndexType = chkIndexType.Value();
    options.chkDefaultCursor = chkDefaultCursor.Value();
    if (!editor::WriteProjectFromGrid(m_grid, zqp1, options, replaceMedia ? newMedia : session_.MediaFile(),
                                      m_strSaveStep))
      return abortAndReenable();

    m_strSaveStep = "SetExtendDataInProject";
    mediaCommit::EmbedFiles files;
    files.project = zqpFile;
    files.cursor = plat::PathJoin(Working(session_, "icons"), "cursor.gif");
    if (!m_strCursorPic.empty() && plat::IsFile(Working(session_, "tmpCursorPic.gif")))
      files.cursor = Working(session_, "tmpCursorPic.gif");
    files.photo = modGlobal::PhotoToEmbed(session_.Folder(), session_.Project().PhotoFile);
    files.points = inteFile.empty() ? Working(session_, "inteIndex.txt") : inteFile;
    const std::vector<std::string> pages = saveRules::PageFolders(m_grid);
    auto writePages = [this, &pages] {
      return modPages::WritePages(session_.Folder(), session_.MediaFile(), pages, true);
    };
    if (replaceMedia) {
      m_strSaveStep = "Moving file";
      const std::string why = mediaCommit::ReplaceMedia(newMedia, session_.MediaFile(), files, writePages);
      if (!why.empty()) {
        SaveFailed(why);
        return abortAndReenable();
      }
    } else {
      const auto embed = bindings::CoreLib().SetExtendDataInProject;
      if (!writePages()) {
        SaveFailed("the project's pages cannot be written");
        return abortAndReenable();
      }
      if (!embed || embed(session_.MediaFile().c_str(), files.project.c_str(), files.cursor.c_str(),
                          files.photo.c_str(), files.points.c_str()) != 0) {
        SaveFailed("the project data cannot be embedded into the project file");
        return abortAndReenable();
      }
    }
    // From here the new state is the project's.
    positions.clear();
    projectRewritten = false;
    modGlobal::RemoveFile(zqpBefore);
    modPages::PrunePages(session_.MediaFile(), pages);
    modGlobal::RemoveFolder(extractFolder);
    extractFolder.clear();

    m_strSaveStep = "Overwrite inteIndex and reload";
    if (!inteFile.empty()) {
      if (modGlobal::MoveFileTo(inteFile, Working(session_, "inteIndex.txt"), false)) inteFile.clear();
      m_inte.Load(Working(session_, "inteIndex.txt"), static_cast<int32_t>(zqp1.duration()));
    }
    if (!m_strCursorPic.empty()) {
      m_strCursorPic.clear();
      modGlobal::CopyFileTo(Working(session_, "tmpCursorPic.gif"),
                            plat::PathJoin(Working(session_, "icons"), "cursor.gif"));
      if (zqplayer) zqplayer->LoadCursorFile(plat::PathJoin(Working(session_, "icons"), "cursor.gif"));
      modGlobal::RemoveFile(Working(session_, "tmpCursorPic.gif"));
    }

    m_strSaveStep = "ActionReset";
    m_grid.ActionReset();
    m_grid.m_RemoveSegment = CSegmentList();
    for (const modInit::BackupFiles& b : {modInit::WorkingFolderBackups(), modInit::BesideMediaBackups()}) {
      modGlobal::RemoveFile(b.media);
      modGlobal::RemoveFile(b.project);
    }
    nVolPercent = 100;
    if (m_setVol && m_setVol->IsLoaded()) m_setVol->ShowVolume();

    m_strSaveStep = "ReloadMedia";
    ReloadMedia();
    m_grid.duration = static_cast<int32_t>(zqp1.duration());
    m_strSaveStep = "list.selectedRow";
    if (m_grid.CurrIndex > m_grid.Rows()) m_grid.SelectedRow(m_grid.Rows());
    m_strSaveStep = "Loadslide " + std::to_string(m_grid.SelectedRow());
    if (!m_bUnloading && m_grid.SelectedRow() >= 1) LoadSlide(m_grid.SelectedRow());
    m_strSaveStep = "SetToolbar";
    SetToolbar();
    return true;
  } catch (const std::exception& e) {
    modDebug::DebugStep = m_strSaveStep;
    modDebug::ShowDebugMsg(e.what(), "Save_Click");
    abortAndReenable();
    return false;
  }
}

void frmEditor::ReloadMedia() {
  zqp1.Load(Working(session_, "project.zqp"));
  if (zqplayer) {
    zqplayer->SetFile(session_.MediaFile());
    zqplayer->LoadCursorFile(plat::PathJoin(Working(session_, "icons"), "cursor.gif"));
  }
}
