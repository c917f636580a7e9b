#pragma once
// The audio editor's main window: the index grid of slides, the player
// playing the play list built from the tracks, the seek bar and the
// position display, and the waveform view (ruler, two tracks, zoom and
// scrolling) of the current slide, with the segment edits and their undo.
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <memory>
#include <string>
#include <vector>

#include "appbase/project_session.h"
#include "audioeditor/CHistory.h"
#include "audioeditor/CSlideList.h"
#include "audioeditor/CWaveTrack.h"
#include "audioeditor/play_list_builder.h"
#include "audioeditor/wave_view_scale.h"
#include "audioeditor/widgets/WaveRuler.h"
#include "audioeditor/widgets/WaveTrackView.h"
#include "plat/ui/controls.h"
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

class ZqWaveSegment;
class frmAdvSetPos;

class frmAdvEditor : public ui::Form, private zqplayer::_IocxPlayerEvents, public IHistoryHost {
 public:
  // The editor works on session's project.
  explicit frmAdvEditor(const appbase::ProjectSession& session);
  ~frmAdvEditor() override;

  void ExecPlay();
  void zqSeekTo(int32_t pos);
  void SetPosInfo(int32_t ms);
  void LoadSlide(int32_t index) override;
  void SetToolbar();
  void Exit_Click();
  void Undo_Click();
  void Redo_Click();
  void Save_Click();
  // The volume buttons and the volume dialog: every selected segment of the
  // current slide by volDiff percent points, one undo step.
  void BatchVolAdjust(int32_t volDiff);

  // The segment operations; bInHistory: replayed by undo or redo.
  void InsertWaveSeg(int16_t trackIndex, int16_t segIndex, const std::string& srcFile, int32_t pos, int32_t duration,
                     int32_t srcPos, int32_t volPercent, bool bInHistory) override;
  void RemoveWaveSeg(int16_t segIndex, bool bInHistory) override;
  // splitPos: absolute ms, or -1 for the play line.
  void SplitWaveSeg(int16_t segIndex, int32_t splitPos, bool bInHistory) override;
  void MergeWaveSeg(int16_t dstSegIndex, int32_t splitPos, int16_t trackIndex) override;
  void MoveWaveSeg(int16_t segIndex, int32_t posDiff, bool bHasMoved, bool bInHistory) override;
  void VolAdjust(int16_t segIndex, int32_t volDiff, bool bInHistory) override;
  void RemoveWaveSegs(const std::vector<int16_t>& segIndexes);
  // Narration from a file onto Track 2 at the player's place.
  void cmdImportAudio_Click();
  // Narration from the microphone while the project plays silently.
  void cmdRecAudio_Click();
  void ExecStopRecord();
  // One new Track 2 segment of srcFile at pos (moved in insert mode).
  void ImportZqaFile(const std::string& srcFile, int32_t& pos, int32_t duration, bool bOverwrite);

  // What the history asks of the window.
  int32_t CurrentRow() const override { return m_grid.CurrIndex; }
  bool Seeking() const override { return bSeeking; }
  void WaitEvents(int32_t ms) override;
  int16_t MaxSegIndex(int16_t trackIndex) const override;
  void SetMaxSegIndex(int16_t trackIndex, int16_t value) override;

  // For the position dialog.
  const CSlideList& Slides() const { return m_slides; }
  const CGrid& Grid() const { return m_grid; }
  int32_t PlayerPos() const;
  int32_t PlayState() const;
  CHistory& History() { return *m_history; }
  const audioeditor::WaveTracks& Tracks() const { return m_tracks; }
  // The orderly way out after a failure the editor cannot carry on from.
  [[noreturn]] void AbortEditor();

  int32_t CurrIndex() const { return m_grid.SelectedRow(); }
  const std::string& AdvTempFolder() const { return m_advTempFolder; }

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Start-up.
  void TmrLayout_Timer();
  void InitLayout();
  // Places every control for the window's present size.
  void PlaceControls();
  void InitProject();
  bool MakeTempFolder();
  // Playback and seeking.
  void ExecStop(bool bToSlideStart);
  void SeekInSlide(int32_t offsetMs);
  void SetSliderPos(int32_t msTime);
  void TmrFrame_Timer();
  void EndSeek();
  void OnSeekFinish() override;
  // The waveform view.
  int32_t VisibleWidth() const;
  int32_t SlideZoomOf(int32_t row) const;
  double MsToPixel(int32_t ms) const;
  int32_t PixelToMs(int32_t x) const;
  int16_t GetLastSegIndex() const;
  int32_t GetWaveRightEdge() const;
  void UpdateWaveScroll(bool bKeepRatio, int32_t newValue);
  void ScrollTo(int32_t value);
  void SetPlayLine(int32_t ms);
  void DrawRuler(int32_t length);
  void UpdateZoomButtons();
  void UpdateSlideLayout(int16_t segIndex);
  void ShowSlideWave();
  void LoadSlideWave();
  void doZoom(int32_t zoom, bool bResetView);
  void LayoutWaveButtons();
  void SetTrackSelected(int track, bool selected);
  void SeekAtColumn(int32_t column);
  void ListView_SelectionChange();
  // Page rows.
  void ShowPage(const std::string& url);
  void ShowPlayerAgain();
  void EnableAudioTools(bool bEnabled);
  void ie_DocumentComplete();
  void MakeSlideThumbnail();
  void Toolbar1_ButtonClick(const std::string& key);
  void UndoRedo(bool redo, const char* title);
  // False when the project was not saved (the window keeps its edits).
  bool SaveProject();
  // Stores the project's files inside a media file.
  bool EmbedProject(const std::string& media);
  void RefillGrid();
  // After a save: the player on the new media, every segment built afresh.
  void ReloadMedia();
  void SeekAgainInSlide();
  // The segment controls and the mouse editing.
  std::unique_ptr<ZqWaveSegment> LoadWaveSegControl(int16_t segIndex, int16_t trackIndex);
  IWaveSegment* FindSeg(int16_t segIndex, int16_t* trackIndex = nullptr) const;
  void PlaceSegment(IWaveSegment& seg);
  void NameSegments();
  void Seg_MouseDown(ZqWaveSegment& seg, Qt::MouseButton button, Qt::KeyboardModifiers mods, double x);
  void Seg_MouseMove(ZqWaveSegment& seg, Qt::MouseButtons buttons, double x);
  void Seg_MouseUp(ZqWaveSegment& seg, Qt::MouseButton button);
  void SelectSegsAtPlayLine();
  void SplitAtPlayLine(int16_t trackIndex, bool bSelectedOnly);
  void ShowTrackEditMenu(bool segmentForm);
  void mnuSplit_Click();
  void mnuRemove_Click();
  void mnuSetVol_Click();
  void OpenSetPos();
  void CloseSetPos();
  void Report(const std::string& what, const char* title);
  // Every clean-up step of closing or aborting runs, whatever the others did.
  void ReleaseOutside();

  CGrid m_grid;
  CInteList m_inte;
  CSlideList m_slides;
  audioeditor::WaveTracks m_tracks;
  std::unique_ptr<audioeditor::CPlayListBuilder> m_builder;
  std::unique_ptr<CHistory> m_history;
  std::unique_ptr<frmAdvSetPos> m_setPos;
  std::vector<bool> SlideWaveLoaded;
  std::vector<int32_t> SlideZoom;
  int32_t OriginalVolPercent = 100;
  std::string m_advTempFolder;
  std::string m_advAudioFolder;

  bool bSeeking = false;
  bool bPlayAfterSeek = false;
  bool bRecording = false;
  bool bSilent = false;
  bool bWebPageShown = false;
  bool bClosing = false;
  // A close asked while a seek, a save or an import runs: done when it ends.
  bool m_closePending = false;
  int m_busy = 0;
  struct BusyScope {
    explicit BusyScope(frmAdvEditor& w) : w(w) { ++w.m_busy; }
    ~BusyScope() {
      if (--w.m_busy == 0) w.CloseIfPending();
    }
    frmAdvEditor& w;
  };
  void CloseIfPending();
  bool bInUndoRedo = false;
  bool bHasVideoRecords = false;
  bool bRulerDragging = false;
  int32_t startRecAudioPos = 0;
  int32_t nScrollBeforeRec = 0;
  std::string m_recFile;
  // The next take's number: a take never gets the name of an earlier one,
  // also when that one was dropped; a save starts again at 1.
  int m_nextRecNumber = 1;
  // The last recording put a segment on Track 2.
  bool m_recPlaced = false;
  int16_t videoWidth = 0, videoHeight = 0;
  // The drag of a segment: where it started.
  double dragStartX = 0;
  int32_t dragStartPos = 0;
  int32_t dragStartLeft = 0;
  std::string m_debugStep;
  // The grid's row is being set from code, not by the user.
  bool m_selecting = false;
  bool m_laidOut = false;
  int32_t slideLen = 0;
  std::string strPlayCaption, strPauseCaption;
  audioeditor::waveview::ScrollState m_scroll;

 public:
  // Controls, in the window's names.
  ui::Toolbar Toolbar1;
  QTableWidget ListView;
  QLabel VideoFrame;
  QLabel picVideo;
  QLabel ZqFrame;
  QWidget zqpHost;
  editorPages::PageView ie;
  ZqProgCtrl ProgCtrl;
  QWidget VcrCtrl;
  ui::Label lSeek;
  ui::Label lPlayInfo;
  ui::CommandButton cmdPlay;
  ui::CommandButton cmdStop;
  ui::CommandButton cmdPrev;
  ui::CommandButton cmdNext;
  ui::CheckBox chkAuto;
  QWidget picWaveEditor;
  QWidget picWaveCtrl;
  ui::CommandButton cmdImportAudio;
  ui::CommandButton cmdRecAudio;
  ui::CommandButton cmdVolUp;
  ui::CommandButton cmdVolDown;
  ui::CommandButton cmdZoomIn;
  ui::CommandButton cmdZoomOut;
  ui::Label lTrack1;
  ui::Label lTrack2;
  QWidget picTrackGroup;
  WaveRuler picRuler;
  WaveTrackView picTrack0;
  WaveTrackView picTrack1;
  QWidget picRulerLine;
  QScrollBar hScrWave;
  ui::Timer tmrLayout;
  ui::Timer tmrTouchReg;
  ui::Timer TmrFrame;
  ui::Timer tmrSeekBound;
  ui::Timer tmrThumbnail;
  QMenu mnuTrackEdit;
  ui::Menu mnuSplit;
  ui::Menu mnuRemove;
  QAction* mnuSep1 = nullptr;
  ui::Menu mnuSetVol;
  std::unique_ptr<zqplayer::IocxPlayer> zqplayer;

 private:
  appbase::ProjectSession session_;
  editor::QtTableGrid m_view;
};
