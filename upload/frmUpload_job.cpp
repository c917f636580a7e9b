// The upload job of frmUpload: from "Start Upload" to the server's ids in
// the project.  It runs in the dialog's handlers and in waits for its jobs
// that let the dialog's events run; every wait ends on the job's failure
// values and on a position that stops changing.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "appbase/bindings/core_library.h"
#include "appbase/child_programs.h"
#include "appbase/common_text.h"
#include "appbase/compress_job.h"
#include "appbase/config.h"
#include "appbase/debug_log.h"
#include "appbase/encoded_settings.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/media_zq.h"
#include "appbase/msg_box.h"
#include "appbase/polled_job.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "appbase/time_text.h"
#include "plat/base/paths.h"
#include "plat/base/working_folders.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "upload/frmUpload.h"
#include "upload/server_replies.h"
#include "upload/text_digest.h"

namespace {

constexpr char kSection[] = "configure";
// A position that stays the same this long is a job that hangs.
constexpr uint64_t kStallMs = 120000;

std::string T(const char* key, const std::string& def = "") { return modLanguage::GetLangText("frmUpload", key, def); }

std::string Trim(std::string s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool IsNumber(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

int32_t ToId(const std::string& s) { return IsNumber(s) ? std::stoi(s) : 0; }

std::string ProgressText(const std::string& what, int64_t t, int64_t length) {
  char pct[32];
  std::snprintf(pct, sizeof pct, "%05.2f", length > 0 ? static_cast<double>(t) / static_cast<double>(length) * 100 : 0.0);
  return what + ": " + modGlobal::FormatSeconds((t + 500) / 1000) + " / " + modGlobal::FormatSeconds((length + 500) / 1000) +
         " (" + pct + "%)";
}

struct RunError {
  std::string what;
};

}  // namespace

// The address without its scheme, as the server is sent it.
static std::string WithoutScheme(std::string s) {
  s = Trim(s);
  for (const char* scheme : {"http://", "https://"}) {
    const size_t n = std::strlen(scheme);
    if (s.size() >= n && std::equal(scheme, scheme + n, s.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        }))
      return s.substr(n);
  }
  return s;
}

void frmUpload::StartUpload() {
  iPrivacy_ = optPrivate.isVisible() && optPrivate.Value() ? 1 : 0;
  if (!upload::IsAsciiText(txtDocUrl.Text())) {
    ui::MsgBox(T("msgNotEngUrl", "Non-English URL is not allowed!"));
    return;
  }
  if (IsOverwriteMode() &&
      modGlobal::GetUrlHost(Trim(txtDocUrl.Text())) != modGlobal::GetUrlHost(Trim(txtServerIP.Text()))) {
    ui::MsgBox(T("msgServer_DocUrl_diff", "Vid. URL and URL are different!"));
    return;
  }
  if (!IsOverwriteMode() && !tree_.SelLeafNode) {
    ui::MsgBox("No uploadable folder!");
    return;
  }
  SetJobHeight(true);
  lOverwriteMode.setEnabled(false);
  modMediaZq::RepairProjectIndex();
  cmdStartUpload.setEnabled(false);
  cmdLogIn.setEnabled(false);
  bUploading_ = true;
  if (bUploadAsQ7_) {
    cmdExit.SetCaption(modLanguage::GetLangText("frmCommon", "btnCancel", "Cancel"));
    PrepareQ7Copy();
    // Cancelled, or the copy could not be made (that was reported).
    if (strQ7Folder_.empty() || !plat::IsFolder(strQ7Folder_)) return EndJob();
  }
  RequestVersion();
}

void frmUpload::RequestVersion() {
  if (!EnsureControl()) {
    bUploading_ = false;
    ReadyAgain();
    return;
  }
  bCancel_ = false;
  bConnecting_ = true;
  CProjectFile& project = session_.Project();
  if (Trim(txtTitle.text().toStdString()).empty()) {
    char date[32] = {};
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%x", std::localtime(&now));
    txtTitle.SetText(std::string(modLanguage::kProductName) + " Presentation, " + date);
  }
  server_ = upload::ServerAddress::Parse(txtServerIP.text().toStdString());
  strAccount_ = Trim(txtAccount.text().toStdString());
  strPassword_ = bEncPassword_ ? modEncrypt::PasswordDigest(Trim(txtPassword.text().toStdString()))
                               : Trim(txtPassword.text().toStdString());
  strFolderID_ = GetSelFolderID();
  strContentID_ = IsNumber(project.NorvServerContentID) ? project.NorvServerContentID : "0";
  const bool sameContent = project.NorvServerUrl == server_.Stored() && strContentID_ != "0" &&
                           project.NorvServerFolderID == strFolderID_;
  const std::string ver = modConfig::GetConfigVersion().value_or("");
  lStatus.SetCaption(T("msgConnect", "Conncecting server ..."));
  cmdStartUpload.setEnabled(false);
  cmdExit.SetCaption(modLanguage::GetLangText("frmCommon", "btnCancel", "Cancel"));
  bOverwriteByUrl_ = IsOverwriteMode();
  const std::string version = bUploadAsQ7_ ? strQ7Version_ : project.version;
  if (bOverwriteByUrl_) {
    // The server finds the content by its address.
  const std::string exParam = "tool=b." + version + "&url=" + upload::UrlEncode(WithoutScheme(txtDocUrl.Text())) +
                                "&privacy=" + std::to_string(iPrivacy_);
    bAwaitingVersion_ = true;
    norv_->GetVersion2(server_.Url("/norv/getVersion/").c_str(), strAccount_.c_str(), strPassword_.c_str(), -1, -1,
                       ver.c_str(), exParam.c_str());
    return;
  }
  const std::string exParam = "tool=b." + version + "&privacy=" + std::to_string(iPrivacy_);
  bAwaitingVersion_ = true;
  norv_->GetVersion2(server_.Url("/norv/getVersion/").c_str(), strAccount_.c_str(), strPassword_.c_str(),
                     ToId(strFolderID_), sameContent ? ToId(strContentID_) : -1, ver.c_str(), exParam.c_str());
}

void frmUpload::ReadyAgain() {
  bConnecting_ = false;
  RemoveQ7Copy();
  lOverwriteMode.setEnabled(IsDocUrlEnabled());
  cmdStartUpload.setEnabled(CanStart());
  cmdLogIn.setEnabled(true);
  cmdExit.SetCaption(modLanguage::GetLangText("frmCommon", "btnExit", "Exit"));
  SetJobHeight(false);
}

void frmUpload::EndJob() {
  bUploading_ = false;
  bConnecting_ = false;
  RemoveQ7Copy();
  Unload();
}

void frmUpload::OnGetVersionFinished() {
  if (!bAwaitingVersion_ || !bUploading_ || !bConnecting_) return;
  bAwaitingVersion_ = false;
  std::string text;
  norv_->get_Response(&text);
  plat::XmlDocument doc;
  if (!doc.LoadXml(Trim(text))) {
    ui::MsgBox("Parse XML error!", ui::vbOKOnly, "GetVersion");
    return EndJob();
  }
  const upload::VersionReply r = upload::VersionReply::Read(doc);
  if (!r.errInfo.empty()) {
    if (r.showInfo)
      ui::MsgBox(r.errInfo);
    else
      ShowError(r.errInfo, "GetVersion");
    return EndJob();
  }
  if (!r.malformed.empty()) {
    ui::MsgBox("The server's answer cannot be used (" + r.malformed + ").", ui::vbOKOnly, "GetVersion");
    return EndJob();
  }
  bWantSlides_ = r.wantSlides;
  if (r.slideSize) {
    iSlideWidth_ = r.slideSize->first;
    iSlideHeight_ = r.slideSize->second;
  }
  const auto bytes = modGlobal::GetFileLength(session_.MediaFile());
  const int64_t size = bytes ? *bytes : int64_t{0x7fffffff};
  const std::string quota = upload::QuotaRefusal(r, upload::RequiredMegabytes(size));
  if (!quota.empty()) {
    ui::MsgBox(quota);
    return EndJob();
  }
  if (r.overwrite == "2" || r.overwrite == "3") {
    const std::string t = T(("msg_folder" + r.overwrite).c_str());
    ui::MsgBox(t.empty() ? T("norvError", "Server error:") + "\n" + r.overwrite : t, ui::vbOKOnly, "GetVersion");
    return EndJob();
  }
  if (r.overwrite == "1") {
    const int a = ui::MsgBox(T("msgOverwrite", "This project was uploaded before. Overwrite it on the server?"),
                             ui::vbYesNoCancel | ui::vbQuestion);
    if (a == ui::vbNo) strContentID_ = "0";
    if (a == ui::vbCancel) {
      bUploading_ = false;
      ReadyAgain();
      return;
    }
  }
  if (!plat::IsFile(session_.MediaFile())) return UploadPackage();
  if (chkPreOptimize.Value() == 1) {
    const bool done = PreOptimize();
    if (!bNeedVerify_) {
      if (done) return UploadPackage();
      return EndJob();
    }
  } else {
    bNeedVerify_ = true;
  }
  lStatus.SetCaption(modLanguage::GetLangText("frmCommon", "msgVerifyWholeProject", "Verifying whole project. Please wait."));
  ui::DoEvents();
  auto verify = bindings::CoreLib().verifyWholeZqFile;
  if (verify && verify(session_.MediaFile().c_str()) == 1) return UploadPackage();
  ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!"));
  EndJob();
}

bool frmUpload::PreOptimize() {
  const std::string& media = session_.MediaFile();
  const bindings::CoreLibrary& core = bindings::CoreLib();
  const int64_t length = core.GetLength ? core.GetLength(media.c_str()) : 0;
  lStatus.SetCaption("");
  const std::string verifying =
      modLanguage::GetLangText("frmCommon", "msgVerifyWholeProject", "Verifying whole project. Please wait.");
  const std::string verifyErr = modLanguage::GetLangText("frmCommon", "msgVerifyProjectErr", "Verify project error!");
  auto passText = [](appbase::CompressStep step) {
    return step == appbase::CompressStep::Optimize ? T("msgFrameCompress", "Compressing frame")
                                                   : T("msgVideoCompress", "Compressing video");
  };
  appbase::CompressRequest request;
  request.media = media;
  request.projectFolder = session_.Folder();
  request.photoFile = session_.Project().PhotoFile;
  request.skipCompressed = true;
  request.checkDiskSpace = true;
  request.stallLimitMs = kStallMs;
  request.stepStarted = [&](appbase::CompressStep step) {
    if (step == appbase::CompressStep::Optimize || step == appbase::CompressStep::Repack)
      lStatus.SetCaption(ProgressText(passText(step), 0, length));
    else if (step == appbase::CompressStep::Verify)
      lStatus.SetCaption(verifying);
  };
  request.progress = [&](appbase::CompressStep step, int32_t t) {
    lStatus.SetCaption(ProgressText(passText(step), t, length));
  };
  request.cancelled = [this] { return bCancel_; };
  appbase::CompressOutcome out;
  try {
    out = appbase::RunCompressJob(request);
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbOKOnly, "PreOptimize");
    return false;
  }
  if (out.alreadyCompressed) {
    lStatus.SetCaption(verifying);
    if (core.verifyWholeZqFile && core.verifyWholeZqFile(media.c_str()) == 1) return true;
    ui::MsgBox(verifyErr);
    return false;
  }
  if (out.Done()) return true;
  if (out.end == appbase::JobEnd::Stopped) {
    lStatus.SetCaption(T("msgUploadCancel", "Uploading data to " + server_.host + " ... Canceled!"));
    ui::MsgBox(T("msgUploadCancel", "Upload canceled."));
    return false;
  }
  // The space check has told the user; the job ends.
  if (out.code == appbase::kCompressNoSpace) return false;
  // Re-compression was not possible: the unchanged recording is verified
  // and sent.
  if (out.missingLibrary)
    modDebug::AppendErrLog(std::string("PreOptimize: Library component `") + out.missingLibrary + "` missing");
  bNeedVerify_ = true;
  return false;
}

void frmUpload::UploadPackage() {
  if (!plat::IsFile(session_.MediaFile())) {
    ui::MsgBox(modLanguage::GetLangText("frmPPT", "msgNoMedia", "The media file is missing: " + session_.MediaFile()));
    return EndJob();
  }
  if (bWantSlides_ && bUploadAsQ7_) {
    cmdExit.setEnabled(false);
    lStatus.SetCaption("Creating slides ...");
    try {
      CreateSlides();
    } catch (const std::exception& e) {
      cmdExit.setEnabled(true);
      ui::MsgBox("upload error! " + std::string(e.what()));
      bUploading_ = false;
      RemoveQ7Copy();
      ShowJobError();
      return;
    }
    cmdExit.setEnabled(true);
  }
  CProjectFile& project = session_.Project();
  const std::string title = Trim(txtTitle.text().toStdString()), author = Trim(txtAuthor.text().toStdString());
  if (title != project.title || author != project.Author) {
    project.title = title;
    project.Author = author;
    modGlobal::SaveProject(session_);
  }
  if (modGlobal::HostMode == "PPT" && ppAppObj) {
    try {
      ppAppObj(project.title, project.Author);
    } catch (const std::exception&) {
      // The presentation keeps its own: the upload does not depend on it.
    }
  }
  // A folder of this job's own inside the process's working folder.
  const std::string packFolder = bUploadAsQ7_ ? plat::MakeOwnTempFolder("norv_file") : "";
  if (bUploadAsQ7_ && packFolder.empty()) {
    ui::MsgBox("upload error! the package folder cannot be made");
    bUploading_ = false;
    ShowJobError();
    return;
  }
  const std::string package = bUploadAsQ7_ ? plat::PathJoin(packFolder, "norv_file.zip")
                                           : plat::PathJoin(session_.Folder(), "norvfile.zip");
  // The package goes on every way out; so does the version-7 pack folder.
  auto removePackage = [&] {
    modGlobal::RemoveFile(package);
    if (bUploadAsQ7_) modGlobal::RemoveFolder(packFolder);
  };
  bool ok = false;
  try {
    modEncoder::SaveEncodedSetting(kSection, "folderID", GetSelFolderID());
    modEncoder::SaveEncodedSetting(kSection, "folderName", GetSelFolderName());
    if (bUploadAsQ7_) {
      try {
        WriteNorvProfile();
      } catch (const std::exception& e) {
        throw RunError{e.what()};
      }
      if (!PackFiles(packFolder)) {
        removePackage();
        const std::string status = T("msgPackCancel", "Packing canceled.");
        lStatus.SetCaption(status);
        ui::MsgBox(status);
        return EndJob();
      }
      const std::string missing = MissingFromPackage(package);
      if (!missing.empty()) throw RunError{"the package is incomplete (" + missing + ")"};
    } else if (!modGlobal::CopyFileTo(session_.MediaFile(), package)) {
      throw RunError{"the package cannot be written"};
    }
    try {
      ok = SendPackage(package);
    } catch (...) {
      removePackage();
      throw;
    }
    removePackage();
  } catch (const RunError& e) {
    removePackage();
    ui::MsgBox("upload error! " + e.what);
    bUploading_ = false;
    ShowJobError();
    return;
  }
  if (ok) {
    const std::string done = T("msgComplete", "Uploading data ... Finished!");
    if (upload::IsWebLink(strLink_))
      modMsgBox::ShowLinkMsg(done + "  " + T("msgUrl", "The uploaded content is at:"), Trim(strLink_),
                             modLanguage::kProductName, 0, 0);
    else
      ui::MsgBox(done);
  }
  EndJob();
}

bool frmUpload::SendPackage(const std::string& package) {
  const std::string uploading = T("msgUpload", "Uploading data to " + server_.host + " ...");
  lStatus.SetCaption(uploading);
  bPutFileDone_ = false;
  if (bOverwriteByUrl_)
    norv_->PutFile(server_.Url("/norv/putFile/").c_str(), strAccount_.c_str(), strPassword_.c_str(), -1, -1,
                   package.c_str());
  else
    norv_->PutFile(server_.Url("/norv/putFile/").c_str(), strAccount_.c_str(), strPassword_.c_str(),
                   ToId(strFolderID_), ToId(strContentID_), package.c_str());
  appbase::PolledJob transfer;
  // The control's finish event ends the transfer, whatever its progress.
  transfer.position = [this] {
    if (bPutFileDone_) return -1;
    int32_t p = 0;
    norv_->get_UploadingProgress(&p);
    return std::clamp(p, 0, 100);
  };
  transfer.stop = [this] {
    norv_->CancelPutFile();
    // The control's worker ends with its finish event: wait for it, so
    // that nothing of this job runs on after the dialog.  The button
    // shows meanwhile that the cancel was taken.
    cmdExit.setEnabled(false);
    appbase::PolledJob ending;
    ending.position = [this] { return bPutFileDone_ ? -1 : 0; };
    ending.intervalMs = 20;
    ending.stallLimitMs = 60000;
    appbase::WaitForJob(ending);
    bPutFileDone_ = true;
    cmdExit.setEnabled(true);
    lStatus.SetCaption(T("msgUploadCancel", "Uploading data to " + server_.host + " ... Canceled!"));
  };
  transfer.intervalMs = 100;
  transfer.stallLimitMs = kStallMs;
  transfer.progress = [&](int32_t p) {
    ProgressBar1.SetValue(p);
    if (ProgressBar1.Value() != 100) {
      lStatus.SetCaption(uploading + " " + std::to_string(p) + "%");
    } else {
      lStatus.SetCaption(T("msgUpdate", "Updating " + server_.host + " database, please wait ..."));
      cmdExit.setEnabled(false);
    }
  };
  transfer.cancelled = [this] { return bCancel_; };
  const appbase::JobResult sent = appbase::WaitForJob(transfer);
  if (sent.code == appbase::kJobStalled) {
    ui::MsgBox(T("norvNoResponse", "Upload failed! Server did not response."), ui::vbOKOnly, "GetVersion");
    return false;
  }
  const bool cancelled = sent.end == appbase::JobEnd::Stopped;
  cmdExit.setEnabled(true);
  if (cancelled) {
    ui::MsgBox(T("msgUploadCancel", "Upload canceled."));
    return false;
  }
  std::string text;
  norv_->get_Response(&text);
  plat::XmlDocument doc;
  doc.LoadXml(Trim(text));
  const upload::TransferReply r = upload::TransferReply::Read(doc);
  if (!r.errInfo.empty()) {
    ShowError(r.errInfo, "GetVersion");
    return false;
  }
  if (r.contentID.empty()) {
    ui::MsgBox(T("norvNoResponse", "Upload failed! Server did not response."), ui::vbOKOnly, "GetVersion");
    modDebug::AppendErrLog("norv.Response:\r\n" + doc.Xml());
    return false;
  }
  if (!r.contentIdValid) throw RunError{"the server's content id \"" + r.contentID + "\" is no number"};
  if (r.contentIdValue == 0) {
    ui::MsgBox("Upload failed! ContentID = 0", ui::vbOKOnly, "GetVersion");
    return false;
  }
  strLink_ = r.link;
  ProgressBar1.SetValue(100);
  lStatus.SetCaption(T("msgComplete", "Uploading data ... Finished!"));
  CProjectFile& project = session_.Project();
  project.NorvServerUrl = server_.Stored();
  // Content replaced by its address lies where the server says.
  project.NorvServerFolderID = bOverwriteByUrl_ ? r.folderID : strFolderID_;
  project.NorvServerContentID = r.contentID;
  if (!modGlobal::SaveProject(session_)) throw RunError{"the project cannot be saved"};
  return true;
}

void frmUpload::OnPutFileFinished() { bPutFileDone_ = true; }

void frmUpload::ShowJobError() {
  lStatus.SetCaption(T("msgError", "The upload did not complete."));
  ReadyAgain();
}

void frmUpload::CancelVersionWait() {
  // The control has no cancel for a query: released, it ends the request,
  // and the next job gets a fresh one.
  bAwaitingVersion_ = false;
  norv_->Unadvise(this);
  norv_.reset();
  lStatus.SetCaption(T("msgUploadCancel", "Uploading data to " + server_.host + " ... Canceled!"));
  ui::MsgBox(T("msgUploadCancel", "Upload canceled."));
  EndJob();
}

void frmUpload::ExitClicked() {
  // Nothing else would look at the cancel before the reply came.
  if (bAwaitingVersion_) return CancelVersionWait();
  if (bConnecting_) {
    // Ends the zip program or the thumbnail tool when one runs.
    basSendData::CancelRunHidden();
    bCancel_ = true;
    return;
  }
  if (bPreparing_) {
    bCancel_ = true;
    return;
  }
  Unload();
}
