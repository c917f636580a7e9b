#pragma once
// Opening a single-file project into its working folder: unpacking, the
// recovery of an interrupted recording, backups, version and lock checks,
// the project load and the player-page template.
#include <string>
#include <string_view>

namespace modInit {

// True when the project named by MediaFile is ready in ProjectFolder
// (created when missing; an existing one is used with its content).  Shows
// its own messages and answers False when a step refuses the project.
// bNew: the project file comes from the program folder's "default.zqp".
bool OpenProject(bool bNew);
// Lays the template into ProjectFolder and saves and embeds the project.
void CopyProjectTemplate();
// "<media>._tmp/media.rec.tmp": the recorder's marker of an unfinished
// recording (it holds the recording's project file).
std::string RecordingMarkerFile(std::string_view mediaFile);
// Brings an interrupted recording's pieces into MediaFile, verifies it and
// unpacks its project data (embedding the marker's project first when the
// media file carries none).  The marker is removed only when all of that
// succeeded, so that a failed recovery is tried again at the next opening.
bool RecoverInterruptedRecording();

}  // namespace modInit

// True when this program reads the media file's format version.
bool IsZqFmtCompatible(std::string_view path);

namespace modGlobal {

// Runs a program of the program folder with Param (split like a command
// line) through the modal run-and-wait window; False when it could not run.
bool RunProgramAndWait(const std::string& program, const std::string& Param);

}  // namespace modGlobal
