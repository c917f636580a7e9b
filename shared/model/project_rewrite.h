#pragma once
// The main window's project file rewrite from the index grid, and new page
// folders for page rows.
#include <string>

#include "appbase/project_file.h"
#include "shared/model/CGrid.h"

namespace editor {

struct RewriteOptions {
  int chkIndexType = 0;      // 1: the index is shown without numbers ("UL")
  int chkDefaultCursor = 0;  // other than 0: the cursor picture ("0")
  // The import keeps the cursor option and takes the duration from the grid.
  bool forImport = false;
};

// Makes zqp1 agree with the grid and the options, the duration and screen
// size from mediaFile, and saves it to the file it was loaded from.  step
// names the part under way for the caller's failure report.  False when the
// project file could not be saved (it has then shown why).
bool WriteProjectFromGrid(CGrid& grid, CProjectFile& zqp1, const RewriteOptions& options,
                          const std::string& mediaFile, std::string& step);

// A new empty page folder "html<n>" in ProjectFolder, n from IndexCounter;
// "" after a message when it could not be made.
std::string CreateHtmlFolder();

}  // namespace editor
