#include "export/wmv_package.h"

#include <filesystem>
#include <stdexcept>

#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "export/mp4_package.h"
#include "plat/base/paths.h"

namespace fs = std::filesystem;

namespace zqexport {

std::string VideoSizeOfCode(int32_t code) {
  if (code >= 4) return "320x240";
  if (code >= 2) return "240x180";
  if (code == 1) return "160x120";
  return "";
}

void PrepareWmvFolder(const std::string& workFolder, int32_t cameraCode) {
  modDebug::DebugStep = "Copy wmv folder";
  if (plat::IsFolder(workFolder)) modGlobal::RemoveFolder(workFolder);
  const std::string templ = plat::PathJoin(plat::ProgramFolder(), "wmv");
  std::error_code ec;
  fs::create_directories(workFolder, ec);
  if (!ec) fs::copy(templ, workFolder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) throw std::runtime_error("Cannot copy " + templ + " to " + workFolder + ": " + ec.message());
  const std::string prj = plat::PathJoin(workFolder, "prj");
  if (modGlobal::RecreateFolder(prj) != 0) throw std::runtime_error("Cannot create " + prj);
  const std::string xml = plat::PathJoin(prj, "project.xml");
  if (!modGlobal::CopyFileTo(plat::PathJoin(modGlobal::ProjectFolder, modGlobal::ProjectFileName), xml))
    throw std::runtime_error("Cannot copy the project file to " + xml);

  modDebug::DebugStep = "Remove inserted file";
  CProjectFile copy;
  if (!copy.Load(xml)) throw std::runtime_error("Cannot load " + xml);
  RemoveInsertedItems(copy);

  modDebug::DebugStep = "Set video size";
  copy.videoSize = VideoSizeOfCode(cameraCode);

  modDebug::DebugStep = "Copy photo";
  // The photo's name comes from the project file: it must name a file of the
  // project folder, and lands under the same plain name.
  const std::string photo = plat::PathInFolder(modGlobal::ProjectFolder, copy.PhotoFile);
  if (!photo.empty() && plat::IsFile(photo)) {
    if (!modGlobal::CopyFileTo(photo, plat::PathJoin(workFolder, copy.PhotoFile)))
      throw std::runtime_error("Cannot copy the photo " + photo);
  } else {
    copy.PhotoFile = "photo.gif";
    const std::string standard = plat::PathJoin(plat::ProgramFolder(), "encfiles/photo.gif");
    if (!modGlobal::CopyFileTo(standard, plat::PathJoin(workFolder, "photo.gif")))
      throw std::runtime_error("Cannot copy " + standard);
  }

  modDebug::DebugStep = "Save project.xml";
  if (!copy.SaveToXml(xml)) throw std::runtime_error("Cannot write " + xml);

}

}  // namespace zqexport
