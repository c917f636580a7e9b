#pragma once
// Key codes as the forms' key handlers compare them (27 Esc, 13 Enter,
// 112 F1 ... 123 F12, 65 A ... 90 Z, 48 0 ... 57 9).
class QKeyEvent;

namespace ui {

enum : int {
  vbKeyBack = 8,
  vbKeyTab = 9,
  vbKeyReturn = 13,
  vbKeyShift = 16,
  vbKeyControl = 17,
  vbKeyMenu = 18,
  vbKeyEscape = 27,
  vbKeySpace = 32,
  vbKeyLeft = 37,
  vbKeyUp = 38,
  vbKeyRight = 39,
  vbKeyDown = 40,
  vbKeyDelete = 46,
  vbKeyF1 = 112,
};

int KeyCodeOf(const QKeyEvent* e);

}  // namespace ui
