#include "shared/projects/open_project.h"

#include <sys/stat.h>

#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/frmExecCmd.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/media_zq.h"
#include "appbase/project_file.h"
#include "appbase/project_lock.h"
#include "appbase/project_media.h"
#include "appbase/xml_utils.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/editor_globals.h"
#include "shared/projects/media_commit.h"
#include "shared/projects/project_backups.h"
#include "shared/projects/project_folders.h"
#include "shared/projects/project_pages.h"

namespace fs = std::filesystem;
using modGlobal::MediaFile;
using modGlobal::MediaFolder;
using modGlobal::ProjectFolder;

namespace {

constexpr int64_t kMinFreeMB = 100;

std::string Working(std::string_view name) { return plat::PathJoin(ProjectFolder, name); }

// A file the project names in the working folder; "" (missing) when the name
// would lead out of it.
std::string ProjectNamed(std::string_view name) { return plat::PathInFolder(ProjectFolder, name); }

void Message(const std::string& text, const std::string& title = modLanguage::kProductName) {
  ui::MsgBox(text, ui::vbOKOnly, title);
}

// The project data of MediaFile into the working folder: 0 done, -1 none usable.
int32_t ExtractProjectData() {
  auto extract = bindings::CoreLib().GetExtendDataFromProject;
  if (!extract) return -1;
  return extract(MediaFile.c_str(), Working("project.zqp").c_str(), Working("cursor.gif").c_str(),
                 Working("photo.gif").c_str(), Working("inteIndex.txt").c_str());
}

bool HasFreeSpace(const std::string& folder) {
  const int64_t free = modGlobal::GetFreeSpaceMB(folder);
  if (free >= kMinFreeMB) return true;
  Message(modLanguage::GetLangText("frmNewProject", "msgDiskSpace") + ": " + std::to_string(free) + "MB");
  return false;
}

// The title a new project takes from its file name.
std::string TitleFromFileName(const std::string& mediaFile) {
  std::string title = plat::FileNameOf(mediaFile);
  auto dropQvm = [&title] {
    if (title.size() >= 4 && title.compare(title.size() - 4, 4, ".qvm") == 0) title.resize(title.size() - 4);
  };
  dropQvm();
  dropQvm();
  return title;
}

void CopyFolderInto(const std::string& source, const std::string& target) {
  std::error_code ec;
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}

}  // namespace

bool IsZqFmtCompatible(std::string_view pathView) {
  const std::string path(pathView);
  auto version = bindings::CoreLib().GetFileFormatVersion;
  const int32_t v = version ? version(path.c_str()) : -1;
  const int32_t major = v / 256;
  const int32_t minor = v % 256;
  if ((major == 8 && minor <= 0) || (major == 127 && minor == 255)) return true;
  std::string msg = modLanguage::GetLangText(
      "frmCommon", "msgIncompatibleZqFmtVer",
      std::string("Incompatible file format version (%s)! Please upgrade your ") + modLanguage::kProductName + ".");
  modGlobal::ReplaceAll(msg, "%s", std::to_string(major) + "." + std::to_string(minor));
  Message(msg);
  return false;
}

namespace modGlobal {

bool RunProgramAndWait(const std::string& program, const std::string& Param) {
  frmExecCmd exec;
  exec.InitCmd(plat::PathJoin(plat::ProgramFolder(), program), Param, false);
  exec.Show(true);
  return exec.Started();
}

}  // namespace modGlobal

namespace modInit {

std::string RecordingMarkerFile(std::string_view mediaFile) {
  return std::string(mediaFile) + "._tmp/media.rec.tmp";
}

bool RecoverInterruptedRecording() {
  const std::string marker = RecordingMarkerFile(MediaFile);
  // The pieces of the killed recording first, so that the check below
  // covers what the recording wrote.
  if (auto recover = bindings::CoreLib().RecoverRecordingPieces) recover(MediaFile.c_str());
  if (!modGlobal::VerifyProjectMedia(MediaFile, true, true)) return false;
  if (ExtractProjectData() != 0) {
    const std::string cursor = plat::PathJoin(plat::ProgramFolder(), "template/default/icons/cursor.gif");
    const std::string photo = plat::PathJoin(plat::ProgramFolder(), "encfiles/photo.gif");
    auto embed = bindings::CoreLib().SetExtendDataInProject;
    if (!embed || embed(MediaFile.c_str(), marker.c_str(), cursor.c_str(), photo.c_str(),
                        Working("inteIndex.txt").c_str()) != 0 ||
        ExtractProjectData() != 0) {
      Message(modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!"));
      return false;
    }
  }
  // Recovered: the marker goes, and the folder with it unless it still
  // holds pieces that could not be brought in.
  modGlobal::RemoveFile(marker);
  std::error_code ec;
  fs::remove(MediaFile + "._tmp", ec);
  return true;
}

bool OpenProject(bool bNew) {
  // Before anything is written: a project open in another program is left
  // to it.
  if (!modProjectLock::TakeOrSay(MediaFile)) return false;
  if (!plat::IsFolder(ProjectFolder) && !modGlobal::MakeFolder(ProjectFolder)) return false;
  if (!modGlobal::IsFolderWritable(MediaFolder)) {
    Message(modLanguage::GetLangText("frmNewProject", "msgReadOnly"));
    return false;
  }
  // The media folder takes the recording and the saves; the working folder
  // takes the unpacked project.
  if (!HasFreeSpace(MediaFolder) || !HasFreeSpace(ProjectFolder)) return false;
  modGlobal::ClearReadOnlyAttributes(ProjectFolder);

  std::string videoSize;
  if (bNew) {
    modGlobal::CopyFileTo(plat::PathJoin(plat::ProgramFolder(), "default.zqp"), Working("project.zqp"));
    videoSize = plat::SettingsStore::Read("configure", "videoSize", "");
  } else if (plat::IsFile(RecordingMarkerFile(MediaFile))) {
    if (!RecoverInterruptedRecording()) return false;
  } else if (ExtractProjectData() != 0) {
    Message(modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!"));
    return false;
  }

  RestoreBackup();
  if (!bNew) {
    // What a save killed midway left beside the project goes; the project
    // itself is the old state or the new one.
    mediaCommit::RemoveLeftovers(MediaFile);
    modPages::CopyPagesIn(MediaFile, ProjectFolder);
  }

  const std::string version = modZqpXml::GetXmlRootAttr(Working("project.zqp"));
  if (version.empty() || version[0] < '0' || version[0] > '9') {
    Message("Unrecognized project version!");
    return false;
  }
  if (version[0] > '8') {
    Message(modLanguage::GetLangText(
        "frmCommon", "msgNeedNewVer",
        std::string("Incompatible project version! Please upgrade your ") + modLanguage::kProductName + "!"));
    return false;
  }

  CProjectFile& project = modGlobal::CurrentProject();
  if (!project.Load(Working("project.zqp"))) return false;
  const std::string photo = ProjectNamed(project.PhotoFile);
  if (!photo.empty() && !plat::IsFile(photo)) modGlobal::MoveFileTo(Working("photo.gif"), photo, true);

  auto isEmpty = bindings::CoreLib().IsEmptyProject;
  if (plat::IsFile(MediaFile) && isEmpty && isEmpty(MediaFile.c_str()) == 0) {
    if (!IsZqFmtCompatible(MediaFile)) return false;
    auto lockState = bindings::CoreLib().GetECTState;
    int32_t state = lockState ? lockState(MediaFile.c_str()) : -1;
    if (state == 1) {
      modGlobal::RunProgramAndWait("zqECT", "\"" + MediaFile + "\"");
      state = lockState(MediaFile.c_str());
      if (state == 1) return false;
    }
    if (state == -1) {
      Message("Failed to get encryption state! (open file error)");
      return false;
    }
  }

  if (bNew) {
    bool changed = false;
    if (modGlobal::HostMode != "PPT") {
      project.title = TitleFromFileName(MediaFile);
      changed = true;
    }
    if (!videoSize.empty()) {
      project.videoSize = videoSize;
      changed = true;
    }
    if (changed) project.Save("");
  }

  modGlobal::IndexCounter = static_cast<int32_t>(project.IndexItem.size());
  if (modGlobal::IndexCounter >= 1 && !modMediaZq::RepairProjectIndex()) return false;

  if (!plat::IsFile(Working("index.html"))) CopyProjectTemplate();
  return true;
}

void CopyProjectTemplate() {
  CProjectFile& project = modGlobal::CurrentProject();
  const std::string program = plat::ProgramFolder();
  const std::string photo = ProjectNamed(project.PhotoFile);
  const std::string keptPhoto = photo.empty() ? "" : ProjectNamed("bak." + project.PhotoFile);
  if (!keptPhoto.empty() && plat::IsFile(photo)) modGlobal::MoveFileTo(photo, keptPhoto, true);
  CopyFolderInto(plat::PathJoin(program, "encfiles"), ProjectFolder);
  const std::string templates = plat::PathJoin(program, "template");
  if (!plat::IsFolder(plat::PathInFolder(templates, project.template_))) project.template_ = "default";
  CopyFolderInto(plat::PathJoin(templates, project.template_), ProjectFolder);
  if (plat::IsFile(Working("cursor.gif"))) {
    std::error_code ec;
    fs::create_directories(Working("icons"), ec);
    if (modGlobal::CopyFileTo(Working("cursor.gif"), Working("icons/cursor.gif")))
      modGlobal::RemoveFile(Working("cursor.gif"));
  }
  modGlobal::RemoveFile(Working("index.jpg"));
  modGlobal::RemoveFile(Working("pic.jpg"));
  if (!keptPhoto.empty() && plat::IsFile(keptPhoto)) modGlobal::MoveFileTo(keptPhoto, photo, true);
  modGlobal::SaveProject();
}

}  // namespace modInit
