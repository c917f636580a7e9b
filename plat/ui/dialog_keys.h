#pragma once
// What a dialog does with Escape and Enter, and whom a modal form or a
// message box stands over, for every form alike.
class QWidget;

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

// The window a new dialog stands over: the modal one showing, else the
// active window, else the newest showing form; nullptr when none shows.
QWidget* DialogOwner(const QWidget* except = nullptr);

// A window without an owner stands over DialogOwner(), so that the window
// manager keeps it in front of the window it interrupts.
void SetOwnerWindow(QWidget* window);

}  // namespace ui
