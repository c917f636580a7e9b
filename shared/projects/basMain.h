#pragma once
// The editor's start-up: the program title, the shared start-up, the
// project from the command line or the start screen, its working folder,
// the media check, then the main window.
#include <optional>
#include <string>
#include <string_view>

namespace basMain {

inline constexpr const char* kProgramTitle = "Quorvel Editor";

// The project path a non-empty command line names: the whole line with
// every double quote removed (a bare name is a file of the current folder);
// nullopt when nothing is left.
std::optional<std::string> ProjectPathOf(std::string_view commandLine);

// Runs the start-up of an editor titled programTitle; true when the main
// window is to be shown, with the project open in ProjectFolder.  False ends
// the program (any reason has been shown) and leaves no working folder of
// this run behind.  The audio editor starts the same way.
bool Main(const char* programTitle = kProgramTitle);

// The start screen's recorder road never runs in this program.
inline bool StartScreenAllowsStart() { return false; }
inline void StartScreenStarted() {}

}  // namespace basMain
