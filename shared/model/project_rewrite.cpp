#include "shared/model/project_rewrite.h"

#include <filesystem>
#include <limits>

#include "appbase/bindings/core_library.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "plat/base/paths.h"
#include "shared/projects/editor_globals.h"

namespace editor {

bool WriteProjectFromGrid(CGrid& grid, CProjectFile& zqp1, const RewriteOptions& options,
                          const std::string& mediaFile, std::string& step) {
  step = "title";
  const std::string first = grid.GetTitle(1);
  if (first.rfind("...", 0) == 0) grid.SetTitle(1, first.substr(3), false);
  zqp1.IndexType = options.chkIndexType == 1 ? "UL" : "OL";
  if (!options.forImport) zqp1.RealCursor = options.chkDefaultCursor != 0 ? "0" : "1";
  step = "RemoveIndex";
  zqp1.RemoveIndex(-99);
  for (int r = 1; r <= grid.Rows(); ++r) {
    step = std::to_string(r) + ": " + grid.GetTitle(r) + ", " + grid.GetPos(r);
    zqp1.AddIndex(grid.GetTitle(r), grid.GetPos(r), grid.GetDate(r), grid.GetUrl(r), grid.GetLen(r), grid.GetEnd(r),
                  false, 0);
  }
  step = "zqp1.duration";
  if (options.forImport) {
    zqp1.set_duration(grid.duration);
  } else {
    const auto length = bindings::CoreLib().GetLength;
    zqp1.set_duration(length ? length(mediaFile.c_str()) : 0);
  }
  int32_t w = 0, h = 0;
  if (const auto dim = bindings::CoreLib().GetFileHeaderDim) dim(mediaFile.c_str(), &w, &h);
  zqp1.MaxScreenSize = std::to_string(w) + "x" + std::to_string(h);
  return zqp1.Save("");
}

std::string CreateHtmlFolder() {
  std::string p;
  do {
    if (modGlobal::IndexCounter == std::numeric_limits<int32_t>::max()) {
      modDebug::ShowDebugMsg("Overflow", "CreateHtmlFolder");
      return "";
    }
    ++modGlobal::IndexCounter;
    p = plat::PathJoin(modGlobal::ProjectFolder, "html" + std::to_string(modGlobal::IndexCounter));
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) break;
  } while (true);
  if (modGlobal::RecreateFolder(p) != 0) {
    modDebug::ShowDebugMsg("The page folder \"" + p + "\" could not be created", "CreateHtmlFolder");
    return "";
  }
  return p;
}

}  // namespace editor
