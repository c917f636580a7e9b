#pragma once
// The tool's start-up: a command, the project folder and the media file
// from the command line; the project loaded; one dialog shown modally.
#include <functional>
#include <string>

#include "appbase/project_session.h"

namespace basToolMain {

inline constexpr const char* kProgramTitle = "Quorvel";

// One row of the command table: the exact command word and what it opens.
struct Command {
  const char* word;
  std::function<void(const appbase::ProjectSession&)> open;  // empty: the dialog is not in this build
};
const std::vector<Command>& Commands();

// The whole start-up; returns when the dialog (or message) has closed.
void Main();

// "compress": the media file's optimise level decides; 0 opens the
// compression dialog.
void OpenCompress(const appbase::ProjectSession& session);

}  // namespace basToolMain
