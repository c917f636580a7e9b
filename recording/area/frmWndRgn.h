#pragma once
// The window highlight: a 2-pixel ring just outside the window under the
// pointer while a window is being picked, green when the window's size can
// be captured and yellow when it cannot.  A topmost window over the capture
// monitor shaped down to the ring.
#include "plat/ui/form.h"
#include "recording/area/area_geometry.h"

class frmWndRgn : public ui::Form {
 public:
  frmWndRgn();

  void Minimize();
  void Maximize();
  // Monitor-relative, right and bottom exclusive.
  void SetWndRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

  int32_t RecLeft() const { return ring_.left + 2; }
  int32_t RecTop() const { return ring_.top + 2; }
  int32_t RecRight() const { return ring_.left + ring_.width - 3; }
  int32_t RecBottom() const { return ring_.top + ring_.height - 3; }
  int32_t RecWidth() const { return ring_.width - 4; }
  int32_t RecHeight() const { return ring_.height - 4; }

  bool Minimized() const { return minimized_; }
  const area::Box& RingRect() const { return ring_; }
  // 0x00BBGGRR
  uint32_t RingColor() const;

 protected:
  void Form_Load() override;

 private:
  void ApplyRingRegion();
  void CoverMonitor();
  bool minimized_ = false;
  area::Box ring_{};
};

frmWndRgn& WndRgnForm();
