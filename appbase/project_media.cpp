#include "appbase/project_media.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "appbase/bindings/core_library.h"
#include "appbase/frmStatus.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

namespace modGlobal {
namespace {

void Message(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly, modLanguage::kProductName); }

// An empty file that stands for a picture the project does not have, so that
// the embed carries an empty block instead of failing; removed with the object.
class EmptyStandIn {
 public:
  const std::string& Path() {
    if (path_.empty()) {
      std::string pattern = plat::PathJoin(plat::TempFolder(), "zqempty.XXXXXX");
      const int fd = ::mkstemp(pattern.data());
      if (fd >= 0) {
        ::close(fd);
        path_ = pattern;
      }
    }
    return path_;
  }
  ~EmptyStandIn() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

 private:
  std::string path_;
};

// Names of the project's own files, which a photo name must not take.
bool IsProjectOwnFile(std::string_view folder, const std::string& path) {
  for (const char* own : {"project.zqp", "inteIndex.txt", "cursor.gif", "icons/cursor.gif", "tmpCursorPic.gif"}) {
    const std::string ownPath = plat::PathJoin(folder, own);
    // Projects come from a system whose names ignore case.
    if (ownPath.size() == path.size() && std::equal(ownPath.begin(), ownPath.end(), path.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return true;
  }
  return false;
}

}  // namespace

std::string DefaultPhotoFile() { return plat::PathJoin(plat::ProgramFolder(), "encfiles/photo.gif"); }

std::string PhotoToEmbed(std::string_view folder, std::string_view photoName) {
  const std::string own = plat::PathInFolder(folder, photoName);
  if (!own.empty() && !IsProjectOwnFile(folder, own) && plat::IsFile(own)) return own;
  const std::string standard = DefaultPhotoFile();
  return plat::IsFile(standard) ? standard : "";
}

bool VerifyProjectMedia(std::string_view mediaFileView, bool bWhole, bool bAfterRecording) {
  const std::string media(mediaFileView);
  if (!plat::IsFile(media)) {
    Message("File '" + media + "' not exist!");
    return false;
  }
  std::string status;
  if (bAfterRecording)
    status = modLanguage::GetLangText("frmCommon", "msgLastRecFailed",
                                      "Recording was not completed successfully. Please wait while checking files.");
  else if (bWhole)
    status = modLanguage::GetLangText("frmCommon", "msgVerifyWholeProject", "Verifying whole project. Please wait.");
  else
    status = modLanguage::GetLangText("frmCommon", "msgVerifyProject", "Verifying project ...");

  ui::EnsureApplication();
  frmStatus& form = StatusForm();
  form.lStatus.SetCaption(status);
  form.Show(false);
  ui::DoEvents();
  auto verify = bWhole ? bindings::CoreLib().verifyWholeZqFile : bindings::CoreLib().verifyZqFile;
  const bool ok = verify && verify(media.c_str()) == 1;
  form.Hide();

  if (ok) return true;
  if (bAfterRecording)
    Message(modLanguage::GetLangText("frmCommon", "msgRecFailedAndZqErr", "File format error!"));
  else
    Message(modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!"));
  return false;
}

bool SaveProject(const appbase::ProjectSession& session) {
  CProjectFile& project = session.Project();
  if (!project.Save("")) return false;
  if (session.MediaFile().empty()) return true;
  auto embed = bindings::CoreLib().SetExtendDataInProject;
  if (!embed) return false;
  const std::string& folder = session.Folder();
  const std::string zqp = plat::PathJoin(folder, "project.zqp");
  std::string cursor = plat::PathJoin(plat::PathJoin(folder, "icons"), "cursor.gif");
  std::string photo = PhotoToEmbed(folder, project.PhotoFile);
  const std::string points = plat::PathJoin(folder, "inteIndex.txt");
  EmptyStandIn empty;
  if (!plat::IsFile(cursor)) cursor = empty.Path();
  if (photo.empty()) photo = empty.Path();
  return embed(session.MediaFile().c_str(), zqp.c_str(), cursor.c_str(), photo.c_str(), points.c_str()) == 0;
}

bool SaveProject() { return SaveProject(appbase::ProjectSession::Program()); }

}  // namespace modGlobal
