// The main window's side of the set-time dialog.
#include "editor/program/frmEditor.h"
#include "editor/program/frmSetPos.h"

using modEditorState::bSeeking;

void frmEditor::UnloadSetPos() {
  if (m_setPos && m_setPos->IsLoaded()) m_setPos->Unload();
}

// Click on the position text: the dialog opens for a media row.
void frmEditor::lPlayInfo_Click() {
  UnloadSetPos();
  if (m_grid.Rows() == 0 || m_grid.CurrIndex < 1) return;
  if (m_grid.GetPos(m_grid.CurrIndex) == "-1") return;
  ExecStop(false);
  if (!m_setPos) {
    m_setPos = std::make_unique<frmSetPos>(this);
    auto& h = m_setPos->host;
    h.CurrentStart = [this] { return m_grid.Rows() ? m_grid.GetPos(m_grid.CurrIndex) : std::string("-1"); };
    h.CurrentEnd = [this] { return m_grid.Rows() ? m_grid.GetEnd(m_grid.CurrIndex) : std::string("0"); };
    h.PlayerPos = [this] { return zqplayer ? zqplayer->GetPos() : 0; };
    h.Playing = [this] { return zqplayer && zqplayer->get_PlayState() == 1; };
    h.Seeking = [] { return bSeeking; };
    h.cmdPlay_Click = [this] { cmdPlay_Click(); };
    h.zqSeekTo = [this](int32_t pos) { zqSeekTo(pos); };
  }
  m_setPos->Load();
  m_setPos->Show(false);
}
