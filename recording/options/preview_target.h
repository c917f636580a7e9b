#pragma once
// The window a dialog hands the core library for its camera preview.
#include <cstdint>

class QWidget;

namespace recorder {

// The box's own X window: made native when it is not yet, and its creation
// sent to the X server at once, since the library draws into it from a
// connection of its own while this thread waits for the library.
uint32_t PreviewTarget(QWidget* box);

}  // namespace recorder
