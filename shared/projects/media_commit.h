#pragma once
// Puts a new media file in the place of a project's ".qvm" so that the old
// one is never lost: the new file is written beside the target under a name
// of its own, given the project data, synced and verified, and only then
// renamed over the target.  A kill at any moment leaves the old ".qvm" or
// the new one, both whole.
#include <functional>
#include <string>

namespace mediaCommit {

// The files embedded as the project data.
struct EmbedFiles {
  std::string project, cursor, photo, points;
};

// Runs just before the rename (the pages are written there); false stops
// the commit with the old file kept.
using BeforeRename = std::function<bool()>;

// newMedia (moved away; anywhere), verified as a whole by the caller,
// becomes target.  "" when done, else what
// failed; the target is then as it was and no file of the commit is left.
std::string ReplaceMedia(const std::string& newMedia, const std::string& target, const EmbedFiles& files,
                         const BeforeRename& beforeRename);

// The temporary names ReplaceMedia gives beside target.
bool IsCommitLeftover(const std::string& target, const std::string& name);
// Removes what a killed commit left beside target.
void RemoveLeftovers(const std::string& target);

}  // namespace mediaCommit
