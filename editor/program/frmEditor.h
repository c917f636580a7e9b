#pragma once
// The basic editor's main window: the index grid and its commands, the
// recording in the player control, the seek bar with its trim markers, the
// player buttons and the view options.  UI thread only.
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

#include <memory>
#include <string>
#include <vector>

#include "appbase/project_file.h"
#include "appbase/project_session.h"
#include "editor/program/editor_rules.h"
#include "plat/ui/controls.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/form.h"
#include "plat/ui/menu.h"
#include "plat/ui/timer_control.h"
#include "plat/ui/toolbar.h"
#include "player/ocx_player.h"
#include "shared/model/CGrid.h"
#include "shared/model/CInteList.h"
#include "shared/model/qt_index_grid.h"
#include "shared/pages/page_view.h"
#include "shared/projects/ZqProgCtrl.h"

class frmTrimSetting;
class frmInteIndex;
class frmSetPos;
class frmSetVol;
class frmInsertFile;

// Editor globals of the open project's window.
namespace modEditorState {
inline bool bSeeking = false;
inline bool bResumePlay = false;
inline int32_t nVolPercent = 100;
// Where the next export's save dialog starts.
inline std::string LastExportFolder;
}  // namespace modEditorState

class frmEditor : public ui::Form, public zqplayer::_IocxPlayerEvents {
 public:
  // The editor works on session's project.
  explicit frmEditor(const appbase::ProjectSession& session);
  ~frmEditor() override;

  CGrid& Grid() { return m_grid; }
  zqplayer::IocxPlayer* Player() { return zqplayer.get(); }
  bool InitDone() const { return m_bInitDone; }
  int32_t TrimBegin() const { return m_nTrimBegin; }
  int32_t TrimEnd() const { return m_nTrimEnd; }
  int32_t SlideLen() const { return m_nSlideLen; }

  // The collected points dialog is open: only adding and removing index
  // entries is offered.
  bool bInteIndexMode = false;
  CInteList& InteList() { return m_inte; }
  // The chosen collected points into the index as one undo step; False
  // while a seek is pending.
  bool ImportInteIndex();
  // Shows the recording at t for a point of the points dialog.
  void PreviewPoint(int32_t t);
  void lImportInteIndex_Click();

  // ---- called by the other windows ----
  void zqSeekTo(int32_t pos);
  void SetToolbar();
  void LoadSlide(int n);
  void SetPosInfo(int32_t ms);
  void cmdPlay_Click();
  void Exit_Click();
  // The trim dialog's procedures.
  void AddTrimBegin();
  void AddTrimEnd();
  void RemoveTrimSegment();
  bool CanRemoveSegment() const;
  void OnTrimSettingClose();
  void UpdateTrimMarker();

  // ---- index commands ----
  void Delete_Click();
  void AddIndex_Click();
  void RemoveIndex_Click();
  void Edit_Click();
  void MoveUp_Click();
  void MoveDown_Click();
  void IndentLeft_Click();
  void IndentRight_Click();
  void Undo_Click();
  void Redo_Click();
  void Save_Click();
  // The save; true when the project's new state is in its ".qvm".
  bool SaveProjectNow();
  void Export_Click();
  void Import_Click();
  // Re-encodes src's audio into dst at kbps with a progress window; False
  // after its failure message.
  bool ReEncodeAudio(const std::string& src, const std::string& dst, int32_t kbps);
  // An import's backups exist: it has not been saved yet.
  bool ImportNotSaved() const;
  frmSetPos* SetPosDialog() { return m_setPos.get(); }
  // The cursor option and picture (frmEditor_cursor.cpp).
  void picPenIcon_Click();
  void lCursorSetting_Click();
  void btnChangeCursorPic_Click();
  // Copies a GIF as the next save's cursor picture; nothing for a missing file.
  void SetCursorPicture(const std::string& path);
  static std::string DefaultCursorPicture();
  const std::string& ChosenCursorPicture() const { return m_strCursorPic; }

  // ---- controls (names as the window's texts know them) ----
  ui::Toolbar Toolbar1;
  QTableWidget ListView;
  ui::CheckBox chkIndexType;
  ui::CheckBox chkDefaultCursor;
  ui::Label lImportInteIndex;
  ui::Label lCursorSetting;
  ui::Frame VideoFrame;
  ui::PictureBox picVideo;
  ui::Label ZqFrame;
  ui::Label zqpBorder;
  editorPages::PageView ie;
  QWidget playerHost;
  ZqProgCtrl ProgCtrl;
  ui::Label picMarkerIn;
  ui::Label picMarkerOut;
  QWidget VcrCtrl;
  ui::CommandButton cmdPlay;
  ui::CommandButton cmdStop;
  ui::CommandButton cmdPrevFrame;
  ui::CommandButton cmdNextFrame;
  ui::CommandButton cmdPrev;
  ui::CommandButton cmdNext;
  ui::CommandButton TrimPic;
  ui::CommandButton cmdSetVol;
  ui::CommandButton cmdThumb;
  ui::CheckBox chkAuto;
  ui::Label lPlayInfo;
  ui::Label lSeek;
  QFrame picInsertLine;
  QFrame frametxtEdit;
  QLineEdit txtEdit;
  QMenu LvMenu;
  ui::Menu mnuDelete, mnuMerge, mnuEdit, mnuUp, mnuDown, mnuUnindent, mnuIndent, mnuExport;
  ui::Timer TmrLayout;
  ui::Timer tmrTouchReg;
  ui::Timer TmrFrame;
  ui::Timer tmrEdit;
  ui::Timer tmrShowLvMenu;
  ui::Timer tmrSeekGuard;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* e) override;

  // _IocxPlayerEvents
  void OnSeekFinish() override;

 private:
  // lifecycle (frmEditor.cpp)
  void CreatePlayer();
  void TmrLayout_Timer();
  void InitLayout();
  void InitProject();
  void SetupGrid();
  void Toolbar1_ButtonClick(const std::string& key);
  bool IsIndexTypeChanged() const;
  bool IsCursorOptionChanged() const;
  bool SomethingToSave() const;
  void chkIndexType_Click();
  void chkDefaultCursor_Click();
  void SetToolbarTips();

  // player (frmEditor_player.cpp)
  void ExecStop(bool bStop);
  void StopFrameTimer();
  void TmrFrame_Timer();
  void SetSliderPos(int32_t ms);
  void ShowPlayInfo(int32_t ms);
  void cmdNextFrame_Click();
  void cmdPrevFrame_Click();
  void cmdNext_Click();
  void cmdPrev_Click();
  void ProgCtrl_MouseUp();
  void ProgCtrl_MouseMove(float f);
  void SetVolPlayList();
  void StartSeek(int32_t p);
  void tmrSeekGuard_Timer();
  int32_t RowPos(int row) const;
  int32_t RowEnd(int row) const;

  // grid (frmEditor_grid.cpp)
  void RemoveRow(const std::string& op);
  void ListView_SelectionChange();
  void ListView_KeyUp(int key, Qt::KeyboardModifiers mods);
  void ListView_MouseUp(Qt::MouseButton button);
  void ShowLvMenu();
  void DragMove(const QPoint& at);
  void DropRows();
  void CloseDragDropMode();
  void OpenTitleEditor(int row);
  void ListView_PreCancelEdit();
  void CloseTitleEditor();
  std::vector<int> SelectedRows() const;
  // One step back (undo) or forward (redo) in the grid's history.
  void StepHistory(bool back);

  void ie_DocumentComplete();

  // trim (frmEditor_trim.cpp)
  void TrimPic_Click();

  void Report(const std::string& what, const std::string& proc);

  // save (frmEditor_save.cpp)
  void SetSaveButton(bool on);
  void ReloadMedia();

  appbase::ProjectSession session_;
  editor::QtTableGrid m_view;
  CGrid m_grid;
  CInteList m_inte;
  CProjectFile zqp1;
  std::unique_ptr<zqplayer::IocxPlayer> zqplayer;
  std::unique_ptr<frmTrimSetting> m_trim;
  std::unique_ptr<frmInteIndex> m_inteDialog;
  std::unique_ptr<frmSetPos> m_setPos;
  std::unique_ptr<frmSetVol> m_setVol;
  // The volume dialog (frmEditor_tools.cpp).
  void cmdSetVol_Click();
  void UnloadSetVol();
  // A page row's thumbnail: asked (shown for confirmation) or made once
  // when missing (frmEditor_tools.cpp).
  void cmdThumb_Click();
  void CreatePageThumbnail(bool bGet);
  ui::Timer tmrThumbnail{this, "tmrThumbnail", 1000, false};
  // The player was given a volume play list since the file was set.
  bool m_bVolListGiven = false;
  // An attachment page row's dialog; true when it was one.
  bool EditAttachment(int row);
  void lPlayInfo_Click();
  void UnloadSetPos();
  bool m_bInteLinkShown = false;
  void PlaceInteLink();

  bool m_bInitDone = false;
  bool m_bUnloading = false;
  bool m_bPageShown = false;
  bool m_bEditing = false;
  bool m_bEditAfterSeek = false;
  bool m_bLaidOut = false;
  int32_t m_nSeekTarget = 0;
  uint64_t m_nSeekStarted = 0;
  bool m_bSeekAskedAgain = false;
  int m_nLayoutWaits = 0;
  bool m_bDragArmed = false;
  bool m_bDragMode = false;
  bool m_bDragMoved = false;
  QPoint m_dragStart;
  int m_nDropAfter = 0;
  int m_nEditRow = 0;
  int32_t m_nTrimBegin = -1;
  int32_t m_nTrimEnd = -1;
  int32_t m_nSlideLen = 0;
  int32_t m_nStopPos = 0;
  int32_t m_nNextStartPos = -1;
  std::string m_strCursorPic;
  std::string m_strSaveStep;
  ui::FileDialogOptions m_importDialog;
  std::string m_strPlayCaption;
  std::string m_strPauseCaption;
  std::string m_strIndentPrefix;
  std::string m_strEditOrigText;
  std::vector<std::string> m_keys;
  std::vector<QString> m_fullCaptions;
  bool m_bSelectionBusy = false;
};
