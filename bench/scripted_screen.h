#pragma once
// The scripted session the screen benchmarks record: a desktop, an editor
// that is typed into and scrolls every two seconds, and a window that moves
// across the screen, drawn by a process of its own so that its drawing is
// not counted.
#include <sys/types.h>

#include <string>

namespace benchscreen {

inline constexpr int kW = 1920, kH = 1080;

// Draws for `seconds` on a display of w x h pixels, then returns.
void RunScript(const std::string& display, int seconds, int w = kW, int h = kH);
// RunScript in a forked process; its pid.
pid_t StartScript(const std::string& display, int seconds, int w = kW, int h = kH);
// A calm lecture screen: a slide that changes every 30 seconds, a pointer
// that wanders over it and a little typing into the slide's notes, as
// recorded talks look (key frames tens of seconds apart).
void RunLectureScript(const std::string& display, int seconds, int w = kW, int h = kH);
pid_t StartLectureScript(const std::string& display, int seconds, int w = kW, int h = kH);
// A still desktop (drawn once, then nothing) in a forked process.
pid_t StartStillScreen(const std::string& display, int seconds, int w = kW, int h = kH);

}  // namespace benchscreen
