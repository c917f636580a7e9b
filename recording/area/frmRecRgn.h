#pragma once
// The region frame: a red 3-pixel ring around the capture region on the
// capture monitor, with eight handles on the ring, a move button and a
// close button inside the region.  Everything else of the window is cut
// away by its shape, so it is invisible and click-through.  Locked while a
// recording runs or a window is being picked.  It owns the capture
// rectangle and keeps it in the settings store.
#include <array>
#include <memory>

#include "plat/ui/form.h"
#include "recording/area/area_geometry.h"

class QWidget;

class frmRecRgn : public ui::Form {
 public:
  frmRecRgn();
  ~frmRecRgn() override;

  // Handles 0..7 and the move button 8; picExit the close button.
  std::array<QWidget*, area::kHandleCount> picOutline{};
  QWidget* picExit = nullptr;

  void EnterWndMode() { EnterRecMode(); }
  void LeaveWndMode() { LeaveRecMode(); }
  void EnterRecMode();
  void LeaveRecMode();
  // A window rectangle relative to the capture monitor; false (nothing
  // changed) when its aligned size cannot be captured.
  bool SetWndRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Virtual-screen position of the capture region.
  bool SetRecCoord(int32_t x, int32_t y);
  bool SetRecSize(int32_t width, int32_t height, bool force);
  void ResetScreenPos();

  // The capture region in virtual-screen pixels (right, bottom inclusive).
  int32_t RecLeft() const;
  int32_t RecTop() const;
  int32_t RecRight() const;
  int32_t RecBottom() const;
  int32_t RecWidth() const { return frame_.width - 6; }
  int32_t RecHeight() const { return frame_.height - 6; }

  bool Locked() const { return locked_; }
  const area::Box& FrameRect() const { return frame_; }

  // Pointer events of the handles, in screen pixels.
  void HandleDown(int index, QPoint screen);
  void HandleMove(int index, QPoint screen);
  void HandleUp();
  void ExitClick();
  void CheckScreenChange();

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  void ArrangeFrame();
  void Changed();
  area::Rect Monitor() const;
  int32_t MonitorW() const;
  int32_t MonitorH() const;

  area::Box frame_{}, dragStart_{};
  QPoint dragPoint_;
  bool dragging_ = false, locked_ = false;
  std::array<Qt::CursorShape, area::kHandleCount> savedCursors_{};
  int32_t knownW_ = 0, knownH_ = 0;
  uint32_t knownMonitor_ = 0;
};

frmRecRgn& RecRgnForm();
