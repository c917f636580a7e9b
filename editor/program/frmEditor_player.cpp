// The main window's preview: seeking, play and pause, stop, the playback
// supervision that jumps over removed pieces, frame and row steps, the seek
// bar and the position text, the enabling rules, and showing a row.
#include <QApplication>

#include <cmath>
#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "appbase/debug_log.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_helpers.h"
#include "appbase/time_text.h"
#include "editor/program/frmEditor.h"
#include "editor/program/frmTrimSetting.h"
#include "editor/program/modSetVol.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "shared/pages/page_rule.h"
#include "shared/projects/modEditor.h"

using editorRules::RoundDown64;
using editorRules::RoundUp64;
using modEditorState::bResumePlay;
using modEditorState::bSeeking;
using modEditorState::nVolPercent;

namespace {
constexpr int kPlaying = 1;
constexpr int kStopped = 0;
}  // namespace

int32_t frmEditor::RowPos(int row) const { return CellNumber(m_grid.GetPos(row)); }
int32_t frmEditor::RowEnd(int row) const { return CellNumber(m_grid.GetEnd(row)); }

void frmEditor::SetVolPlayList() {
  modSetVol::SetVolPlayList("", zqplayer.get());
  m_bVolListGiven = true;
}

void frmEditor::zqSeekTo(int32_t p) {
  if (bSeeking || p < 0 || !zqplayer) return;
  try {
    modEditor::EnableForms(this, false);
    lSeek.show();
    bSeeking = true;
    int32_t pos = p;
    m_grid.CurrIndex = m_grid.GetIndex(pos);
    m_nSlideLen = m_grid.GetRemoveSegLen(m_grid.CurrIndex);
    SetSliderPos(p);
    // At 100 % the file plays as it is; a changed volume plays through the
    // one-segment play list.
    if (nVolPercent != 100 || m_bVolListGiven) SetVolPlayList();
    StartSeek(p);
  } catch (const std::exception& e) {
    bSeeking = false;
    lSeek.hide();
    modEditor::EnableForms(this, true);
    SetToolbar();
    Report(e.what(), "zqSeekTo");
  }
}

void frmEditor::StartSeek(int32_t p) {
  m_nSeekTarget = p;
  m_nSeekStarted = plat::GetTickCount64();
  m_bSeekAskedAgain = false;
  tmrSeekGuard.SetEnabled(true);
  zqplayer->SetPos(p);
}

// A seek the player never reports would leave the window disabled for good:
// ask once more, then give the window back.
void frmEditor::tmrSeekGuard_Timer() {
  if (!bSeeking) {
    tmrSeekGuard.SetEnabled(false);
    return;
  }
  const uint64_t waited = plat::GetTickCount64() - m_nSeekStarted;
  if (!m_bSeekAskedAgain && waited > 3000) {
    m_bSeekAskedAgain = true;
    modDebug::AppendErrLog("zqSeekTo: no seek report after 3 s, asking again for " + std::to_string(m_nSeekTarget));
    zqplayer->SetPos(m_nSeekTarget);
  } else if (waited > 8000) {
    modDebug::AppendErrLog("zqSeekTo: the player reported no seek to " + std::to_string(m_nSeekTarget));
    OnSeekFinish();
  }
}

void frmEditor::OnSeekFinish() {
  tmrSeekGuard.SetEnabled(false);
  bSeeking = false;
  try {
    lSeek.hide();
    modEditor::EnableForms(this, true);
    SetToolbar();
    int32_t p = zqplayer->GetPos();
    const int row = m_grid.GetIndex(p);
    if (row >= 1) {
      m_bSelectionBusy = true;
      ListView.clearSelection();
      m_grid.SelectedRow(row);
      m_bSelectionBusy = false;
    }
    SetSliderPos(p);
    ShowPlayInfo(p);
    if (bResumePlay) {
      cmdPlay_Click();
      bResumePlay = false;
    }
    if (m_bEditAfterSeek) {
      m_bEditAfterSeek = false;
      Edit_Click();
    }
  } catch (const std::exception& e) {
    m_bSelectionBusy = false;
    Report(e.what(), "OnSeekFinish");
  }
}

void frmEditor::ShowPlayInfo(int32_t ms) {
  const int32_t k = m_grid.ZqPosToSlidePos(m_grid.CurrIndex, ms);
  lPlayInfo.SetCaption(modGlobal::SecToTimeStr(static_cast<float>(k) / 1000) + " / " +
                       modGlobal::SecToTimeStr(static_cast<float>(m_nSlideLen) / 1000));
}

void frmEditor::cmdPlay_Click() {
  if (bSeeking || !zqplayer) return;
  try {
    if (zqplayer->get_PlayState() == kPlaying) {
      zqplayer->Pause();
      cmdPlay.SetCaption(m_strPlayCaption);
      cmdNextFrame.setEnabled(true);
      cmdPrevFrame.setEnabled(true);
      TmrFrame.SetEnabled(false);
      SetToolbar();
    } else {
      m_grid.GetStopPosition(m_grid.CurrIndex, zqplayer->GetPos(), m_nStopPos, m_nNextStartPos);
      zqplayer->Play();
      cmdPlay.SetCaption(m_strPauseCaption);
      for (QWidget* b : {&cmdNextFrame, &cmdPrevFrame, &cmdNext, &cmdPrev}) b->setEnabled(false);
      TmrFrame.SetEnabled(true);
    }
  } catch (const std::exception& e) {
    Report(e.what(), "cmdPlay_Click");
  }
}

void frmEditor::ExecStop(bool bStop) {
  if (bSeeking || !zqplayer) return;
  try {
    const int32_t s = m_grid.SliderPosToZqPos(m_grid.CurrIndex, 0);
    if (!(zqplayer->GetPos() == s && zqplayer->get_PlayState() == kStopped)) {
      if (bStop) {
        zqplayer->Stop();
        zqSeekTo(s);
      } else {
        zqplayer->Pause();
      }
      cmdPlay.SetCaption(m_strPlayCaption);
      TmrFrame.SetEnabled(false);
    }
    SetToolbar();
  } catch (const std::exception& e) {
    Report(e.what(), "ExecStop");
  }
}

void frmEditor::StopFrameTimer() { TmrFrame.SetEnabled(false); }

void frmEditor::TmrFrame_Timer() {
  if (!zqplayer || bSeeking) return;
  try {
    const int32_t ms = zqplayer->GetPos();
    const int32_t D = m_grid.duration;
    const int row = m_grid.CurrIndex;
    const int32_t E = RowEnd(row);
    if (ms >= D - 200 && row == m_grid.Rows()) {
      SetPosInfo(D);
      ExecStop(false);
    } else if (ms <= E - 200) {
      if (ms > m_nStopPos - 200) {
        if (m_nNextStartPos != -1) {
          cmdPlay_Click();
          bResumePlay = true;
          // The jump seeks directly; its completion resumes playing.
          modEditor::EnableForms(this, false);
          lSeek.show();
          bSeeking = true;
          StartSeek(m_nNextStartPos);
          return;
        }
        if (chkAuto.Value() == 1) {
          SetPosInfo(E);
          cmdPlay_Click();
          bResumePlay = true;
          cmdNext_Click();
          return;
        }
        ExecStop(false);
      }
      SetPosInfo(ms);
    } else {
      SetPosInfo(E);
      if (chkAuto.Value() == 1) {
        cmdPlay_Click();
        bResumePlay = true;
        cmdNext_Click();
      } else {
        ExecStop(false);
      }
    }
  } catch (const std::exception& e) {
    Report(e.what(), "tmrFrame_Timer");
  }
}

void frmEditor::cmdNextFrame_Click() {
  if (bSeeking || !zqplayer) return;
  try {
    if (zqplayer->get_PlayState() == kPlaying) cmdPlay_Click();
    const auto next = bindings::CoreLib().GetNextFrameTs;
    if (!next) return;
    int32_t n = next(session_.MediaFile().c_str(), zqplayer->GetPos());
    if (n == -1) return;
    n = m_grid.FixTimeToVaild_Next(m_grid.CurrIndex, n);
    if (n == -1) return;
    const int32_t t = RoundUp64(n);
    if (t < RowEnd(m_grid.CurrIndex)) {
      lSeek.show();
      QApplication::processEvents();
      zqSeekTo(t);
    }
  } catch (const std::exception& e) {
    Report(e.what(), "cmdNextFrame_Click");
  }
}

void frmEditor::cmdPrevFrame_Click() {
  if (bSeeking || !zqplayer) return;
  try {
    if (zqplayer->get_PlayState() == kPlaying) cmdPlay_Click();
    const auto prev = bindings::CoreLib().GetPrevFrameTs;
    if (!prev) return;
    const char* media = session_.MediaFile().c_str();
    const int32_t o = zqplayer->GetPos();
    int32_t a = o, candidate = -1;
    // Bounded: each round moves a back by at least one frame.
    for (int guard = 0; guard < 10000 && candidate < 0; ++guard) {
      const int32_t c = prev(media, a + 1);
      if (c == -1) return;
      const int32_t f = RoundDown64(c);
      int32_t c2 = -1;
      if (f < c) {
        c2 = prev(media, f + 1);
      } else {
        if (f - 63 < 0) return;
        c2 = prev(media, f - 63);
      }
      if (c2 == -1) return;
      const int32_t b = m_grid.FixTimeToVaild_Next(m_grid.CurrIndex, c2);
      if (b == -1) return;
      if (b == c2) {
        candidate = c2;
      } else if (b == o) {
        if (c2 >= a) return;
        a = c2;
      } else {
        candidate = b;
      }
    }
    if (candidate < 0) return;
    const int32_t t = RoundUp64(candidate);
    if (t >= RowPos(m_grid.CurrIndex)) {
      lSeek.show();
      QApplication::processEvents();
      zqSeekTo(t);
    }
  } catch (const std::exception& e) {
    Report(e.what(), "cmdPrevFrame_Click");
  }
}

void frmEditor::cmdNext_Click() {
  if (bSeeking) return;
  if (m_grid.CurrIndex < m_grid.Rows()) LoadSlide(m_grid.CurrIndex + 1);
  SetToolbar();
}

void frmEditor::cmdPrev_Click() {
  if (bSeeking) return;
  if (m_grid.CurrIndex > 1) LoadSlide(m_grid.CurrIndex - 1);
  SetToolbar();
}

void frmEditor::LoadSlide(int n) {
  try {
    UnloadSetPos();
    if (m_trim && m_trim->IsLoaded()) m_trim->Unload();
    if (n <= 0 || n > m_grid.Rows()) n = 1;
    if (bSeeking || m_grid.Rows() == 0) return;
    TmrFrame.SetEnabled(false);
    m_bSelectionBusy = true;
    ListView.clearSelection();
    m_grid.SelectedRow(n);
    m_bSelectionBusy = false;
    const std::string url = m_grid.GetUrl(n);
    if (!url.empty()) {
      m_bPageShown = true;
      if (ie.isHidden()) ie.show();
      ie.raise();
      ie.Navigate(session_.Folder() + "/" + url, editorPages::PageFolderOf(session_.Folder(), url));
      for (QWidget* c : {static_cast<QWidget*>(&cmdPlay), static_cast<QWidget*>(&cmdStop),
                         static_cast<QWidget*>(&cmdNextFrame), static_cast<QWidget*>(&cmdPrevFrame),
                         static_cast<QWidget*>(&ProgCtrl)})
        c->setEnabled(false);
      ProgCtrl.set_value(0);
      lPlayInfo.SetCaption(" --:--:-- / --:--:--");
      return;
    }
    m_bPageShown = false;
    if (playerHost.isHidden() || ie.isVisible()) {
      playerHost.show();
      ie.hide();
      ie.Blank();
      for (QWidget* c : {static_cast<QWidget*>(&cmdPlay), static_cast<QWidget*>(&cmdStop),
                         static_cast<QWidget*>(&cmdNextFrame), static_cast<QWidget*>(&cmdPrevFrame),
                         static_cast<QWidget*>(&ProgCtrl)})
        c->setEnabled(true);
    }
    zqSeekTo(m_grid.SliderPosToZqPos(m_grid.CurrIndex, 0));
    m_grid.SetFocus();
  } catch (const std::exception& e) {
    m_bSelectionBusy = false;
    Report(e.what(), "LoadSlide");
  }
}

// The player gives way once the page has loaded.
void frmEditor::ie_DocumentComplete() {
  if (!m_bPageShown) return;
  if (playerHost.isVisible()) playerHost.hide();
  // A page without a thumbnail gets one once it has been drawn.
  tmrThumbnail.SetEnabled(false);
  tmrThumbnail.SetInterval(1000);
  tmrThumbnail.SetEnabled(true);
  m_grid.SetFocus();
}

void frmEditor::ProgCtrl_MouseUp() {
  if (bSeeking || !zqplayer) return;
  try {
    const int row = m_grid.CurrIndex;
    if (row < 1 || m_grid.GetPos(row) == "-1") return;
    if (zqplayer->get_PlayState() == kPlaying) {
      bResumePlay = true;
      zqplayer->Pause();
      TmrFrame.SetEnabled(false);
    }
    zqSeekTo(editorRules::SeekBarTarget(m_grid, row, ProgCtrl.value(), m_nSlideLen, RowPos(row), RowEnd(row)));
  } catch (const std::exception& e) {
    Report(e.what(), "ProgCtrl_MouseUp");
  }
}

void frmEditor::ProgCtrl_MouseMove(float f) {
  const int row = m_grid.CurrIndex;
  if (row < 1 || m_grid.GetPos(row) == "-1") return;
  const long kept = std::lround(static_cast<double>(f) * m_nSlideLen);
  ProgCtrl.setToolTip(QString::fromStdString(modGlobal::TenthsToTimeStr(std::lround(kept / 100.0))));
}

void frmEditor::SetSliderPos(int32_t ms) {
  if (m_nSlideLen == 0) return;
  const int32_t k = m_grid.ZqPosToSlidePos(m_grid.CurrIndex, ms);
  ProgCtrl.set_value(static_cast<float>(k) / static_cast<float>(m_nSlideLen));
}

void frmEditor::SetPosInfo(int32_t ms) {
  const int row = m_grid.CurrIndex;
  const int32_t start = RowPos(row);
  if (start > ms) {
    // A position before the row's start is a fault of ours, not the user's:
    // log it and show the row's start.
    modDebug::AppendErrLog("SetPosInfo: index=" + std::to_string(row) + ", ms=" + std::to_string(ms) +
                           ", StartPos=" + m_grid.GetPos(row));
    ms = start;
  }
  SetSliderPos(ms);
  ShowPlayInfo(ms);
}

void frmEditor::SetToolbar() {
  try {
    editorRules::ToolbarInput in;
    in.inteIndexMode = bInteIndexMode;
    in.canUndo = m_grid.CanUndo();
    in.canRedo = m_grid.CanRedo();
    in.backupExists = ImportNotSaved();
    in.optionsChanged = IsIndexTypeChanged() || IsCursorOptionChanged() || nVolPercent != 100 || !m_strCursorPic.empty();
    in.rows = m_grid.Rows();
    in.selectedRow = m_grid.SelectedRow();
    in.selection = SelectedRows();
    bool media = false;
    for (int r = 1; r <= in.rows; ++r) {
      const bool page = CellNumber(m_grid.GetPos(r)) < 0 || m_grid.GetPos(r) == "-1";
      in.facts.push_back({page, media});
      if (!page) media = true;
    }
    const editorRules::ToolbarState s = editorRules::SetToolbarRules(in, m_keys);
    for (const auto& [key, on] : s.buttons)
      if (QAction* a = Toolbar1.Button(key)) a->setEnabled(on);
    if (s.playerButtonsChanged) {
      // While playing the frame and row steps stay off (cmdPlay_Click).
      const bool playing = zqplayer && zqplayer->get_PlayState() == kPlaying;
      cmdPrevFrame.setEnabled(s.cmdPrevFrame && !playing && !m_bPageShown);
      cmdNextFrame.setEnabled(s.cmdNextFrame && !playing && !m_bPageShown);
      cmdPrev.setEnabled(s.cmdPrev && !playing);
      cmdNext.setEnabled(s.cmdNext && !playing);
    }
    // A page row's thumbnail can be made again when it is the one selected.
    const int sel = in.selectedRow;
    cmdThumb.setEnabled(in.selection.size() == 1 && sel >= 1 && sel <= in.rows && in.facts[sel - 1].page &&
                        !m_grid.GetUrl(sel).empty());
    if (in.selection.size() == 1) {
      m_bSelectionBusy = true;
      m_grid.SelectedRow(in.selectedRow);
      m_bSelectionBusy = false;
    }
    // The context menu follows the toolbar.
    const std::pair<ui::Menu*, const char*> items[] = {{&mnuDelete, "Delete"}, {&mnuMerge, "RemoveIndex"},
                                                        {&mnuEdit, "Edit"},     {&mnuUp, "Up"},
                                                        {&mnuDown, "Down"},     {&mnuUnindent, "Left"},
                                                        {&mnuIndent, "Right"}};
    for (const auto& [m, key] : items)
      if (QAction* a = Toolbar1.Button(key)) m->SetEnabled(a->isEnabled());
  } catch (const std::exception& e) {
    m_bSelectionBusy = false;
    Report(e.what(), "SetToolbar");
  }
}
