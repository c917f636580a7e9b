#pragma once
// A display mode changed before recording is put back when the program
// ends, and at the next start when the program died first: the mode from
// before the change is kept in the settings store until it is restored.
#include <cstdint>

namespace area {

// Remembers the capture monitor's mode before the first change of a run;
// later calls keep the first mode.
void MarkResolutionChanged(int32_t startWidth, int32_t startHeight);
// The remembered mode, if any.
bool ChangedResolution(int32_t& width, int32_t& height);
// Puts the remembered mode back on the primary monitor when it differs and
// forgets it; false when a mode was remembered and could not be set (the
// mark stays for the next start).
bool RestoreChangedResolution();

}  // namespace area
