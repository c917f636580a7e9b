// The main window's side of the volume dialog, the page thumbnails and the
// attachment page dialog.
#include <QScreen>

#include <filesystem>

#include "appbase/debug_log.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "editor/program/frmEditor.h"
#include "editor/program/frmInsertFile.h"
#include "editor/program/frmSetVol.h"
#include "editor/program/frmThumbnail.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/project_pages.h"

using modEditorState::bSeeking;

namespace {
constexpr int kPlaying = 1;
std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmEditor", key, def); }
}  // namespace

void frmEditor::UnloadSetVol() {
  if (m_setVol && m_setVol->IsLoaded()) m_setVol->Unload();
}

void frmEditor::cmdSetVol_Click() {
  UnloadSetVol();
  if (bSeeking || !zqplayer) return;
  if (zqplayer->get_PlayState() == kPlaying) cmdPlay_Click();
  if (!m_setVol) {
    m_setVol = std::make_unique<frmSetVol>(this);
    auto& h = m_setVol->host;
    h.Playing = [this] { return zqplayer && zqplayer->get_PlayState() == kPlaying; };
    h.Seeking = [] { return bSeeking; };
    h.PlayerPos = [this] { return zqplayer ? zqplayer->GetPos() : 0; };
    h.cmdPlay_Click = [this] { cmdPlay_Click(); };
    h.zqSeekTo = [this](int32_t pos) { zqSeekTo(pos); };
  }
  m_setVol->Load();
  m_setVol->Show(false);
}

void frmEditor::cmdThumb_Click() {
  const int row = m_grid.CurrIndex;
  if (bSeeking || row < 1 || m_grid.GetUrl(row).empty()) return;
  CreatePageThumbnail(true);
}

void frmEditor::CreatePageThumbnail(bool bGet) {
  try {
    const int row = m_grid.CurrIndex;
    if (row < 1 || !m_bPageShown) return;
    const std::string url = m_grid.GetUrl(row);
    if (url.empty()) return;
    const std::string name = modPages::PageFolderOfUrl(url);
    if (name.empty()) {
      Report("The page address " + url + " names no page folder", "tmrThumbnail_Timer");
      return;
    }
    const std::string thumbs = plat::PathJoin(session_.Folder(), "thumbnails");
    const std::string thumb = plat::PathJoin(thumbs, name + ".jpg");
    std::error_code ec;
    if (std::filesystem::exists(thumb, ec) && !bGet) return;
    std::filesystem::create_directories(thumbs, ec);
    // The page as the user sees it: the page view's area on the screen.
    const QPoint origin = ie.mapToGlobal(QPoint(0, 0));
    frmThumbnail dialog(this);
    dialog.bGet = bGet;
    dialog.recleft = origin.x() + 2;
    dialog.rectop = origin.y() + 2;
    dialog.recright = origin.x() + ie.width() - 1 - 2;
    dialog.recbottom = origin.y() + ie.height() - 1 - 2;
    dialog.sourcefn = thumb;
    dialog.targetfn = plat::PathJoin(thumbs, "temp.jpg");
    const std::string why = dialog.GetThumbnil();
    if (!why.empty()) {
      // Nothing to confirm: the thumbnail there is stays.
      dialog.cmdCancel_Click();
      const std::string text = Lang("msgThumbFailed", "No thumbnail could be made of this page.") + " (" + why + ")";
      if (bGet)
        ui::MsgBox(text, ui::vbExclamation);
      else
        modDebug::AppendErrLog("tmrThumbnail_Timer: " + text);
      return;
    }
    if (bGet)
      dialog.Show(true);
    else
      dialog.cmdOK_Click();
  } catch (const std::exception& e) {
    Report(e.what(), "tmrThumbnail_Timer");
  }
}

bool frmEditor::EditAttachment(int row) {
  const std::string url = m_grid.GetUrl(row);
  if (url.find("zq_attach.html") == std::string::npos) return false;
  const std::string name = modPages::PageFolderOfUrl(url);
  if (name.empty()) {
    Report("The page address " + url + " names no page folder", "Edit_Click");
    return true;
  }
  frmInsertFile dialog(this);
  dialog.FolderPath = plat::PathJoin(session_.Folder(), name);
  dialog.Title = m_grid.GetTitle(row);
  dialog.Show(true);
  if (dialog.ResultOK && !dialog.FolderPath.empty()) {
    m_grid.SetTitle(row, dialog.Title);
    LoadSlide(row);
    SetToolbar();
  }
  return true;
}
