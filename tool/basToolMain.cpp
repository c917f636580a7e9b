#include "tool/basToolMain.h"

#include "appbase/bindings/convert_library.h"
#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_lock.h"
#include "export/frmCompress.h"
#include "export/frmExportMp4.h"
#include "export/frmExportQuorvel7.h"
#include "export/frmMp3.h"
#include "export/frmWMV.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"
#include "upload/frmUpload.h"
#include "upload/frmYtUpload.h"

namespace basToolMain {
namespace {

template <class F>
std::function<void(const appbase::ProjectSession&)> Dialog() {
  return [](const appbase::ProjectSession& session) {
    F form(session);
    form.Show(true);
  };
}

// A command whose dialog this build does not have yet says so instead of
// passing for an unknown one.
void NotAvailable(const std::string& word) {
  std::string text = modLanguage::GetLangText("basToolMain", "msgNotAvailable",
                                              "This command is not available in this version: %s");
  modGlobal::ReplaceAll(text, "%s", word);
  ui::MsgBox(text);
}

}  // namespace

const std::vector<Command>& Commands() {
  static const std::vector<Command> table = {
      {"upload", Dialog<frmUpload>()},        {"ytupload", Dialog<frmYtUpload>()},
      {"compress", OpenCompress},
      {"zq2wmv", Dialog<frmWMV>()},        {"zq2mp4", Dialog<frmExportMp4>()},
      {"zq2mp3", Dialog<frmMp3>()},        {"zq2qv7", Dialog<frmExportQuorvel7>()},
  };
  return table;
}

void OpenCompress(const appbase::ProjectSession& session) {
  const bindings::ConvertLibrary& api = bindings::ConvertLib();
  const int32_t level = api.GetOptimizeLevel ? api.GetOptimizeLevel(session.MediaFile().c_str()) : -1;
  if (level < 0) {
    // Not "already compressed": the file itself cannot be read.
    std::string text = modLanguage::GetLangText("frmCompress", "msgOpenError",
                                                "The recording \"%s\" cannot be opened.");
    modGlobal::ReplaceAll(text, "%s", session.MediaFile());
    ui::MsgBox(text);
    return;
  }
  if (level != 0) {
    ui::MsgBox(modLanguage::GetLangText("frmCompress", "msgCompressed"));
    return;
  }
  frmCompress form(session);
  form.Show(true);
}

void Main() {
  ui::SetProgramTitle(kProgramTitle);
  // Its globals (temporary and application-data folders, the configuration)
  // serve the project loader too.
  modGlobal::InitGlobals();
  const std::string command = modGlobal::GetCommandArg(1);
  modGlobal::ProjectFolder = plat::StripTrailingSeparator(plat::NormalizeSeparators(modGlobal::GetCommandArg(2)));
  modGlobal::MediaFile = plat::NormalizeSeparators(modGlobal::GetCommandArg(3));
  modGlobal::MediaFolder = plat::FolderOf(modGlobal::MediaFile);

  const std::string projectFile = plat::PathJoin(modGlobal::ProjectFolder, modGlobal::ProjectFileName);
  if (modGlobal::ProjectFolder.empty() || !plat::IsFile(projectFile)) {
    ui::MsgBox("File not found! (\"" + projectFile + "\")");
    return;
  }
  // Compression and upload write the project: not while another program has it.
  if (!modProjectLock::TakeOrSay(modGlobal::MediaFile)) return;
  if (!modGlobal::CurrentProject().Load(projectFile)) return;
  const appbase::ProjectSession session = appbase::ProjectSession::Program();

  for (const Command& c : Commands()) {
    if (command != c.word) continue;
    if (c.open)
      c.open(session);
    else
      NotAvailable(c.word);
    return;
  }
  ui::MsgBox("Incorrect parameters! (" + modGlobal::CommandLine() + ")");
}

}  // namespace basToolMain
