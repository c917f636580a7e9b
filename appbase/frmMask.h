#pragma once
// The capture masks and the monitor frame: borderless windows outside the
// task bar.  A mask is half-transparent black over the screen outside the
// capture area; the frame is a red outline round a monitor.
#include "plat/ui/form.h"

class frmMask : public ui::Form {
 public:
  explicit frmMask(const std::string& name);

 protected:
  void Form_Load() override;
};

class frmMonitorArea : public ui::Form {
 public:
  frmMonitorArea();
  // Pixels; the window becomes an 8-pixel frame of this rectangle.
  bool SetWndRect(int wndLeft, int wndTop, int wndRight, int wndBottom);
};

// The program's instances, made on first use.
frmMask& Mask1Form();
frmMask& Mask2Form();
frmMonitorArea& MonitorAreaForm();
