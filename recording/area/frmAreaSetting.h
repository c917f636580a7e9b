#pragma once
// The capture-area dialog: full screen, a region shown by the region frame,
// or a window picked by clicking it; the region's size and position typed
// in.  Modeless and topmost; its results are CaptureMode, the region
// frame's rectangle and, on OK, the stored recLeft/recTop/recWidth/recHeight.
#include <functional>
#include <memory>

#include "appbase/project_session.h"
#include "appbase/tracer.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

class frmAreaSetting : public ui::Form {
 public:
  // The size of session's last recording is offered as a choice.
  explicit frmAreaSetting(const appbase::ProjectSession& session);
  ~frmAreaSetting() override;

  ui::Frame frameMode;
  ui::OptionButton optFullScreen, optRegion, optWindow;
  ui::Frame frameSize;
  ui::Label lWidth;
  ui::TextBox txtWidth;
  ui::Label lHeight;
  ui::TextBox txtHeight;
  ui::Label lLeft;
  ui::TextBox txtLeft;
  ui::Label lTop;
  ui::TextBox txtTop;
  ui::Label lUseOriSize, lNote, lTip;
  ui::CommandButton cmdOK, cmdCancel;
  ui::Timer tmrInit;

  // The four boxes from the region frame.
  void UpdateAreaInfo();

  bool WindowPicked() const { return windowPicked_; }
  int32_t LastRecWidth() const { return lastRecW_; }
  int32_t LastRecHeight() const { return lastRecH_; }
  CTracer* MsTracer() { return tracer_.get(); }

  // Runs in the unload where the recorder bar shows itself again.
  std::function<void()> OnUnloaded;

  // The tracer's handlers; public so that the pick can be driven directly.
  void OnSystemMouseMove();
  void OnSystemMouseLeftDown();

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void tmrInit_Timer();
  void optFullScreen_Click();
  void optRegion_Click();
  void optWindow_Click();
  void LeaveWindowMode();
  void ApplyTypedValues();
  void EnableSizeControls(bool enable);
  void RestoreArea();
  void ApplyAreaText();
  bool IsWindowPickable(uint32_t window, int32_t x, int32_t y);
  void lUseOriSize_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  ui::TextBox* BoxOf(QObject* o);
  int32_t PartnerOf(const ui::TextBox* box) const;
  void BoxChanged(ui::TextBox* box);

  appbase::ProjectSession session_;
  std::unique_ptr<CTracer> tracer_;
  bool initializing_ = false, closing_ = false, windowPicked_ = false;
  int32_t savedMode_ = 0;
  int32_t savedW_ = 0, savedH_ = 0, savedL_ = 0, savedT_ = 0;
  int32_t lastRecW_ = 0, lastRecH_ = 0;
  std::string oriSizeCaption_;
};

// The program's one area dialog, which the region frames reach while it is
// open.  The opener gives its session: an open dialog is returned as it is,
// a closed one is made again over that session.
frmAreaSetting& AreaSettingForm(const appbase::ProjectSession& session);
// The dialog last made; one over the program's session when none was.
frmAreaSetting& AreaSettingForm();
