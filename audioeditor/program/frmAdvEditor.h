#pragma once
// The audio editor's main window: the index grid of slides, the player
// playing the play list built from the tracks, the seek bar and the
// position display, and the waveform view (ruler, two tracks, zoom and
// scrolling) of the current slide.
#include <QScrollBar>
#include <QTableWidget>
#include <memory>
#include <string>
#include <vector>

#include "audioeditor/CSlideList.h"
#include "audioeditor/CWaveTrack.h"
#include "audioeditor/play_list_builder.h"
#include "audioeditor/wave_view_scale.h"
#include "audioeditor/widgets/WaveRuler.h"
#include "audioeditor/widgets/WaveTrackView.h"
#include "editor/ZqProgCtrl.h"
#include "editor/model/CGrid.h"
#include "editor/model/qt_index_grid.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"
#include "player/ocx_player.h"

class frmAdvEditor : public ui::Form, private zqplayer::_IocxPlayerEvents {
 public:
  frmAdvEditor();
  ~frmAdvEditor() override;

  void ExecPlay();
  void zqSeekTo(int32_t pos);
  void SetPosInfo(int32_t ms);
  void LoadSlide(int32_t index);
  void SetToolbar();
  void Exit_Click();
  // The orderly way out after a failure the editor cannot carry on from.
  [[noreturn]] void AbortEditor();

  int32_t CurrIndex() const { return m_grid.SelectedRow(); }
  const std::string& AdvTempFolder() const { return m_advTempFolder; }

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  void resizeEvent(QResizeEvent* e) override;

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
  // Every clean-up step of closing or aborting runs, whatever the others did.
  void ReleaseOutside();

  CGrid m_grid;
  CSlideList m_slides;
  audioeditor::WaveTracks m_tracks;
  std::unique_ptr<audioeditor::CPlayListBuilder> m_builder;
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
  bool bInUndoRedo = false;
  // The grid's row is being set from code, not by the user.
  bool m_selecting = false;
  bool m_laidOut = false;
  int32_t slideLen = 0;
  std::string strPlayCaption, strPauseCaption;
  audioeditor::waveview::ScrollState m_scroll;

 public:
  // Controls, in the window's names.
  QTableWidget ListView;
  QLabel VideoFrame;
  QLabel picVideo;
  QLabel ZqFrame;
  QWidget zqpHost;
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
  std::unique_ptr<zqplayer::IocxPlayer> zqplayer;

 private:
  editor::QtTableGrid m_view;
};
