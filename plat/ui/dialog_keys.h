#pragma once
// What a dialog does with Escape and Enter, and whom a modal form stands
// over, for every form alike.
namespace ui {

class Form;

// Enter: the focused button of the form, else its default button (a
// CommandButton with setDefault; "cmdOK" is one by design).  False when
// neither is there to press.
bool PressDefaultButton(Form* form);

// Escape: a dialog's Cancel button ("cmdCancel", "cmdExit" or "cmdClose" by
// design, or one set with SetCancel) is pressed, a disabled one is not;
// a dialog without one, shown modally or owned and with a title bar, is
// closed as by its close button.  False for a window that is no dialog.
bool PressCancel(Form* form);

// A form without an owner stands over the program's active window (or its
// newest showing form), so that the window manager keeps it in front.
void SetOwnerWindow(Form* form);

}  // namespace ui
