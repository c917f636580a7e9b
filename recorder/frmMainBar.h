#pragma once
// The recorder bar: a small floating toolbar at the top of the primary
// screen, published as "BrivantaWin".  This file holds the window, its load
// and unload, the heartbeat and the level meter; the recording start, the
// stop, the index marks and the window procedure live in files of their
// own, and the menus' handlers in theirs.
#include <cstdint>
#include <string>

#include <QMenu>

#include "appbase/main_bar.h"
#include "plat/ui/controls.h"
#include "plat/ui/image_list.h"
#include "plat/ui/timer_control.h"
#include "plat/ui/toolbar.h"

namespace recorder {

inline constexpr const char* kSectionName = "frmMainBar";

class frmMainBar : public ::frmMainBar {
 public:
  frmMainBar();
  ~frmMainBar() override;

  // Recording (start_record.cpp, stop_record.cpp, index_marks.cpp).
  void StartWinRecord() override;
  void StopWinRecord() override;
  void Cut() override;
  void HideMainBar() override;
  void UpdateWaveInTest() override;

  void SetToolbarStatus();
  int GetToolbarWidth() const;  // twips
  void StartLevelMeter(bool bQuiet);
  void StopLevelMeter();

  ui::Toolbar Toolbar1;
  ui::ImageList ImageList1;
  ui::PictureBox picStatus;
  ui::Label lStatus;
  ui::PictureBox WaveInVol;
  QWidget LineWaveInVol;
  QMenu popMenu;
  ui::Timer tmrTouch;
  ui::Timer tmrLowVolTest;
  ui::Timer Timer_waveInTest;
  ui::Timer Timer_RecStatus;
  ui::Timer tmrFadeIn;
  ui::Timer tmrFadeOut;
  ui::Timer tmrCheckCursor;

  // Fields.
  int32_t IndexCount = 0;
  int32_t HoverTicks = 0;
  bool RecordStartDone = false;
  int32_t StartScreenWidth = 0;
  int32_t StartScreenHeight = 0;
  bool FirstWaveInTest = true;
  int32_t WaveInCheckTick = 0;
  int32_t TopmostCheckCounter = 0;

  // The record button (keyed "record", or "stop" while recording).
  QAction* RecordButton() const;
  void SetRecordImage(int image);
  // Back above the other windows.
  void KeepOnTop();

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  void Toolbar1_ButtonClick(const std::string& key);
  void tmrTouch_Timer();
  void tmrLowVolTest_Timer();
  void Timer_waveInTest_Timer();
  void Timer_RecStatus_Timer();
  void LayoutBar();
  void ShowLayout(bool recording);
};

// The program's bar, registered with SetMainBar; null before it is made.
frmMainBar* TheBar();

}  // namespace recorder
