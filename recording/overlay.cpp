#include "recording/overlay.h"

#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "recording/recorder_core.h"

namespace modHook {
namespace {

using recorder::CallOr;

// The closing overlay window gets its messages.
void SettleOverlay() {
  for (int i = 0; i < 10; ++i) {
    ui::DoEvents();
    plat::Sleep(0);
  }
}

}  // namespace

void ToggleOverlay(bool canvas) {
  const auto& core = bindings::CoreLib();
  auto otherEnabled = canvas ? core.WhiteboardEnabled : core.CanvasEnabled;
  auto otherDelete = canvas ? core.DeleteWhiteboard : core.DeleteCanvas;
  auto enabled = canvas ? core.CanvasEnabled : core.WhiteboardEnabled;
  auto remove = canvas ? core.DeleteCanvas : core.DeleteWhiteboard;
  auto create = canvas ? core.CreateCanvas : core.CreateWhiteboard;
  if (CallOr(otherEnabled, 0) == 1) {
    CallOr(otherDelete, 0);
    SettleOverlay();
  }
  SetDrawingPen();
  if (CallOr(enabled, 0) == 1)
    CallOr(remove, 0);
  else
    CallOr(create, 0);
}

void SetDrawingPen() { CallOr(bindings::CoreLib().SetPenAttr, 0, 2, 0x0000FFu); }

}  // namespace modHook
