#pragma once
// The desktop-composition switch: the theme switcher program Glasswit in
// the program folder, run with "stop" or "start"; it stores GlasswitState.
#include <cstdint>
#include <string>

namespace recorder {

// How long a switch may take before the dialog gives up waiting.
inline constexpr uint32_t kGlasswitWaitMs = 30000;

// Runs <program folder>/Glasswit with the word, hidden, and waits for it
// with window events running, at most waitMs (then it is ended).  False
// when it could not be started or did not end in time.
bool RunGlasswit(const std::string& word, uint32_t waitMs = kGlasswitWaitMs);

}  // namespace recorder
