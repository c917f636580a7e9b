#pragma once
// Every button and input of the program has a name for screen readers (and
// for the tests that find controls by name): its caption, else its tool
// tip, else, for an input, the caption of the label just before it.

namespace ui {

// Names the buttons and inputs of every window as it shows, and again when
// a tool tip changes.  Idempotent; EnsureApplication calls it.
void InstallAccessibleNames();

}  // namespace ui
