#pragma once
// The recorder bar: a small floating toolbar at the top of the primary
// screen, published as "BrivantaWin".  This file holds the window, its load
// and unload, the heartbeat and the level meter; the recording start, the
// stop, the index marks and the window procedure live in files of their
// own, and the menus' handlers in theirs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QMenu>

#include "appbase/main_bar.h"
#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/image_list.h"
#include "plat/ui/timer_control.h"
#include "plat/ui/toolbar.h"
#include "recording/level_meter.h"

namespace recorder {

inline constexpr const char* kSectionName = "frmMainBar";
struct BarMenuTree;

class frmMainBar : public ::frmMainBar {
 public:
  // The bar opens every dialog on session.
  explicit frmMainBar(const appbase::ProjectSession& session);
  ~frmMainBar() override;

  // Recording (start_record.cpp, stop_record.cpp, index_marks.cpp).
  void StartWinRecord() override;
  void StopWinRecord() override;
  void Cut() override;
  void HideMainBar() override;
  void UpdateWaveInTest() override;

  void SetToolbarStatus();
  int GetToolbarWidth() const;  // twips
  // The idle or the recording set of buttons, the bar as wide as they are.
  void ShowLayout(bool recording);
  void StartLevelMeter(bool bQuiet);
  void StopLevelMeter();

  ui::Toolbar Toolbar1;
  ui::ImageList ImageList1;
  ui::PictureBox picStatus;
  ui::Label lStatus;
  LevelMeter WaveInVol;  // the level in columns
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

  // Project menus (project_menus.cpp).
  bool AskSave() override;
  bool SelectSaveAsPath(std::string& path);
  void mnuNewProject_Click();
  void mnuOpenProject_Click();
  void mnuSaveAs_Click();
  void mnuAbstract_Click();
  // Menu commands, the editors and the previewer (bar_menus.cpp).
  void mnuEdit_Click();
  void mnuAdvEdit_Click();
  void mnuPreview_Click();
  void mnuHelp_Click();
  void mnuAbout_Click();
  void mnuExit_Click();
  // Capture-area, device, options and resolution (setup_menus.cpp).
  void mnuConfigure_Click();
  void mnuDevice_Click();
  void mnuChangeRes_Click();
  void mnuAreaSetting_Click();
  // Export, publishing and upload (export_menus.cpp).  The dialog-taking
  // forms run the given dialog where the command shows its own.
  void mnuUpload_Click();
  void mnuMP4_Click();
  void mnuCompress_Click();
  void mnuWMV_Click();
  void mnuAudio_Click();
  void mnuYtUpload_Click();
  void mnuQuorvel7_Click();
  void mnuScorm_Click();
  void mnuZip_Click();
  void mnuSplit_Click();
  void mnuCompress_Click(const std::function<void()>& dialog);
  void mnuYtUpload_Click(const std::function<void()>& dialog);
  // The off-screen bracket: hot keys off, the bar above the screen and the
  // capture frame hidden, a taskbar button while the dialog runs.
  void RunOffScreen(const std::function<void()>& dialog);
  // Toolbar (toolbar_commands.cpp).
  void Toolbar1_ButtonClick(const std::string& key);
  void UpdateDeviceButtons();
  void ShowTaskbarButton();
  void HideTaskbarButton();
  // Horizontal drag by the status label (status_drag.cpp); x in twips
  // relative to the label.
  void lStatus_MouseDown(int x);
  void lStatus_MouseMove(int x);
  void lStatus_MouseUp();
  // Auto-hide (auto_hide.cpp).
  void FadeIn();
  bool IsCursorOnBar(int x, int y) const;
  void tmrCheckCursor_Timer();
  void tmrFadeIn_Timer();
  void tmrFadeOut_Timer();

  BarMenuTree& Menus() { return *menus_; }
  int32_t OutsideTicks = 0;
  // The top edge (pixels) the bar is shown at: its monitor's top.
  int32_t HomeTopPx = 0;
  bool Dragging = false;
  int32_t DragStartX = 0, DragStartLeft = 0;
  // The project file a save under a new path left behind (a copy was made).
  std::string SavedFromFile;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  appbase::ProjectSession session_;
  void tmrTouch_Timer();
  void tmrLowVolTest_Timer();
  void Timer_waveInTest_Timer();
  void Timer_RecStatus_Timer();
  void LayoutBar();
  bool SaveProjectAsWithDialog();
  bool SaveProjectAs(const std::string& NewPath);
  void RunEditor(const char* program);
  void MoveAboveScreen();
  void ShowTaskbarButtonAboveScreen();
  void MoveBackOnScreen();
  std::unique_ptr<BarMenuTree> menus_;
};

// The program's bar, registered with SetMainBar; null before it is made.
frmMainBar* TheBar();
// The status label's mouse handling for the sideways drag.
void InstallStatusDrag(frmMainBar& bar);

}  // namespace recorder
