#pragma once
// Making the project at a path the open project: a new working folder, the
// opening, and for a new project its empty media file with the project
// data.  The previous working folder is removed only once the new project
// is open; after a failure the globals name the previous project again,
// which is reopened from its folder when that still exists.
#include <string>

namespace modInit {

struct SwitchResult {
  bool opened = false;
  bool wasNew = false;  // no file existed at the path
  std::string error;    // an unexpected failure to show (empty: none, or OpenProject showed it)
};

// forceNew: treat the path as a new project (the project browser);
// otherwise a missing file is a new project.  reopenPrevious: after a
// failure, reopen the previous project's folder.
SwitchResult SwitchToProject(const std::string& path, bool forceNew, bool reopenPrevious);

}  // namespace modInit
