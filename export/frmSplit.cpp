#include "export/frmSplit.h"

#include <QTimer>

#include <filesystem>
#include <system_error>

#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/polled_job.h"
#include "core/tools/media_tools.h"
#include "export/modPublish.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

namespace publishbin {
namespace fs = std::filesystem;

namespace {

constexpr char kMediaName[] = "media.zq";

bool Copy(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) error = "cannot copy " + from.string() + ": " + ec.message();
  return !ec;
}

}  // namespace

Outcome PublishBin(const appbase::ProjectSession& session, const std::function<void(int)>& progress) {
  Outcome r;
  r.folder = modPublish::PackageBase(session) + ".bin";
  const fs::path bin = r.folder, project = session.Folder(), program = plat::ProgramFolder();
  std::string error;
  std::error_code ec;
  auto failed = [&](const std::string& why) {
    r.message = "Publish error! (" + why + ")";
    return r;
  };
  if (fs::exists(bin, ec) && !modGlobal::RemoveFolder(r.folder)) return failed("cannot remove " + r.folder);
  fs::create_directories(bin, ec);
  if (!ec) fs::copy(project, bin, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) return failed("cannot copy " + project.string() + ": " + ec.message());
  // The media file goes in under the standard name; the project folder's
  // own copy of it under another name does not stay beside the pieces.
  const fs::path media = session.MediaFile();
  if (!Copy(media, bin / kMediaName, error)) return failed(error);
  if (fs::equivalent(media.parent_path(), project, ec) && media.filename() != kMediaName)
    fs::remove(bin / media.filename(), ec);
  // The page reads the project as project.xml; one already there is
  // replaced by the project's own.
  fs::rename(bin / "project.zqp", bin / "project.xml", ec);
  if (ec) return failed("cannot rename project.zqp: " + ec.message());
  if (!modPublish::CompletePage(r.folder, error)) return failed(error);
  if (!Copy(program / "zqctrl_bin.js", bin / zq::kControlPageName, error) ||
      !Copy(program / "outline_bin.html", bin / "outline.html", error))
    return failed(error);

  zqSplit((bin / kMediaName).string().c_str());
  appbase::PolledJob split;
  split.position = getZqSplitStatus;
  split.progress = progress;
  if (appbase::WaitForJob(split).Done()) {
    if (progress) progress(100);
    r.ok = true;
    r.message = "Finished! \r\nPath: " + r.folder;
  } else {
    r.message = "Split media file error!";
  }
  return r;
}

}  // namespace publishbin

frmSplit::frmSplit(const appbase::ProjectSession& session)
    : Form("frmSplit"),
      lTitle(this, "lTitle", "Label"),
      ProgressBar(this, "ProgressBar", "ProgressBar"),
      txtP(this, "txtP", "Label"),
      session_(session) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  SetCaption("publish to QuillonSoft bin format (byte-range not required");
  txtP.SetCaption("Preparing ...");
  txtP.SetUseMnemonic(false);
  ProgressBar.SetRange(0, 100);
  setFixedSize(360, 56);
  lTitle.setGeometry(8, 4, 344, 16);
  ProgressBar.setGeometry(8, 24, 270, 22);
  txtP.setGeometry(286, 24, 70, 22);
}

void frmSplit::Form_Load() {
  QTimer::singleShot(100, this, [this] { PublishBin(); });
}

void frmSplit::PublishBin() {
  if (!IsLoaded()) return;
  const publishbin::Outcome r = publishbin::PublishBin(session_, [this](int p) {
    ProgressBar.SetValue(p);
    txtP.SetCaption(std::to_string(p) + "%");
  });
  ui::MsgBox(r.message);
  Unload();
}
