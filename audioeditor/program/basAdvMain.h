#pragma once
// The audio editor's start-up: the program title, the shared start-up, the
// project from the command line or the start screen, its working folder and
// the media check, before the main window shows.
namespace basAdvMain {

inline constexpr const char* kProgramTitle = "Quorvel Audio Editor";

// True when the main window is to be shown with the project open in
// ProjectFolder; false ends the program (any reason has been shown) and
// leaves no working folder of this run behind.
bool Main();

}  // namespace basAdvMain
