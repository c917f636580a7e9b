#include "upload/frmYtUpload.h"

#include <QTimer>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/msg_box.h"
#include "appbase/polled_job.h"
#include "appbase/project_file.h"
#include "appbase/project_helpers.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "plat/xml/xml_document.h"
#include "upload/box_names.h"
#include "upload/remembered_login.h"
#include "upload/server_replies.h"

namespace upload {

std::vector<std::string> AssignableCategories(const std::string& categoryXml) {
  std::vector<std::string> out;
  plat::XmlDocument doc;
  if (!doc.LoadXml(categoryXml)) return out;
  for (pugi::xml_node n = doc.DocumentElement().child("atom:category"); n; n = n.next_sibling("atom:category"))
    if (n.child("yt:assignable")) out.push_back(n.attribute("term").value());
  return out;
}

CameraArea FitCamera(int32_t screenWidth, int32_t screenHeight, int32_t cameraWidth, int32_t cameraHeight) {
  CameraArea a{cameraWidth, cameraHeight, 0, 0, false};
  while (screenWidth / 5.0 < a.width && a.width != 160) {
    if (a.width == 320) {
      a.width = 240;
      a.height = 180;
    } else if (a.width == 240) {
      a.width = 160;
      a.height = 120;
    } else {
      break;  // a size the file format does not know stays as it is
    }
  }
  a.shown = screenHeight >= a.height && a.width > 0;
  a.left = screenWidth - a.width;
  return a;
}

VideoReply VideoReply::Read(const std::string& text) {
  VideoReply r;
  plat::XmlDocument doc;
  if (!doc.LoadXml(text)) return r;
  r.parsed = true;
  const pugi::xml_node root = doc.DocumentElement();
  r.errInfo = root.child_value("errInfo");
  r.url = root.child("media:group").child("media:player").attribute("url").value();
  return r;
}

}  // namespace upload

namespace {
// A conversion or transfer whose position stays the same this long hangs.
constexpr uint64_t kStallMs = 120000;

std::string T(const char* key, const std::string& def = "") {
  return modLanguage::GetLangText("frmYtUpload", key, def);
}

std::string Trim(std::string s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// "\n" in a language text is a line break.
std::string Lines(std::string s) {
  modGlobal::ReplaceAll(s, "\\n", "\n");
  return s;
}

}  // namespace

frmYtUpload::frmYtUpload(const appbase::ProjectSession& session)
    : Form("frmYtUpload"),
      frameInfo(this, "frameInfo", "UniFrame"),
      lTitle(this, "lTitle", "UniLabel", &frameInfo),
      txtTitle(this, "txtTitle", "UniTextBox", &frameInfo),
      lKeyword(this, "lKeyword", "UniLabel", &frameInfo),
      txtKeyword(this, "txtKeyword", "UniTextBox", &frameInfo),
      lDescription(this, "lDescription", "UniLabel", &frameInfo),
      txtDescription(this, "txtDescription", "UniTextBox", &frameInfo),
      frameServer(this, "frameServer", "UniFrame"),
      lServer(this, "lServer", "UniLabel", &frameServer),
      lAccount(this, "lAccount", "UniLabel", &frameServer),
      txtAccount(this, "txtAccount", "UniTextBox", &frameServer),
      lPassword(this, "lPassword", "UniLabel", &frameServer),
      txtPassword(this, "txtPassword", "UniTextBox", &frameServer),
      chkRemUser(this, "chkRemUser", "UniCheckBox", &frameServer),
      cmdRefresh(this, "cmdRefresh", "UniButton", &frameServer),
      lRefresh(this, "lRefresh", "UniLabel", &frameServer),
      lCategory(this, "lCategory", "UniLabel", &frameServer),
      cmbCategory(this, "cmbCategory", "UniCombo", &frameServer),
      lPrivacy(this, "lPrivacy", "UniLabel", &frameServer),
      optPublic(this, "optPublic", "UniOption", &frameServer),
      optPrivate(this, "optPrivate", "UniOption", &frameServer),
      frameUpload(this, "frameUpload", "UniFrame"),
      lStatus(this, "lStatus", "Label", &frameUpload),
      ProgressBar1(this, "ProgressBar1", "ProgressBar", &frameUpload),
      cmdStartUpload(this, "cmdStartUpload", "UniButton"),
      cmdExit(this, "cmdExit", "UniButton"),
      session_(session) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetCaption("YouTube Upload");
  frameInfo.SetCaption("Metadata");
  lTitle.SetCaption("Title:");
  lKeyword.SetCaption("Keywords:");
  lDescription.SetCaption("Description:");
  frameServer.SetCaption("Information");
  lServer.SetCaption("Your account on the video-sharing site:");
  lAccount.SetCaption("Account:");
  lPassword.SetCaption("Password:");
  txtPassword.setEchoMode(QLineEdit::Password);
  chkRemUser.SetCaption("Remember account and password");
  cmdRefresh.SetCaption("Log in");
  lCategory.SetCaption("Category:");
  lRefresh.SetUseMnemonic(false);
  lPrivacy.SetCaption("Privacy:");
  optPublic.SetCaption("Public");
  optPrivate.SetCaption("Private");
  optPublic.SetValue(true);
  frameUpload.SetCaption("");
  lStatus.SetUseMnemonic(false);
  ProgressBar1.SetRange(0, 100);
  cmdStartUpload.SetCaption("Start Upload");
  cmdExit.SetCaption("Exit");

  setFixedSize(460, 488);
  frameInfo.setGeometry(8, 6, 444, 134);
  lTitle.setGeometry(10, 22, 84, 22);
  txtTitle.setGeometry(98, 22, 336, 22);
  lKeyword.setGeometry(10, 50, 84, 22);
  txtKeyword.setGeometry(98, 50, 336, 22);
  lDescription.setGeometry(10, 78, 84, 22);
  txtDescription.setGeometry(98, 78, 336, 44);
  txtDescription.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  frameServer.setGeometry(8, 146, 444, 216);
  lServer.setGeometry(10, 22, 424, 22);
  lAccount.setGeometry(10, 50, 84, 22);
  txtAccount.setGeometry(98, 50, 336, 22);
  lPassword.setGeometry(10, 78, 84, 22);
  chkRemUser.setGeometry(98, 106, 230, 22);
  cmdRefresh.setGeometry(334, 104, 100, 26);
  lRefresh.setGeometry(98, 132, 336, 18);
  lCategory.setGeometry(10, 154, 84, 22);
  cmbCategory.setGeometry(98, 154, 336, 24);
  lPrivacy.setGeometry(10, 184, 84, 22);
  frameUpload.setGeometry(8, 368, 444, 70);
  lStatus.setGeometry(10, 14, 424, 22);
  ProgressBar1.setGeometry(10, 40, 424, 20);
  cmdStartUpload.setGeometry(240, 448, 110, 28);
  cmdExit.setGeometry(356, 448, 96, 28);

  txtAccount.OnChange = [this] { CredentialsEdited(); };
  txtPassword.OnChange = [this] { CredentialsEdited(); };
  cmdRefresh.OnClick = [this] { Login(); };
  cmdStartUpload.OnClick = [this] { StartUpload(); };
  cmdExit.OnClick = [this] {
    if (cmdExit.Caption() != strTextCancel_)
      Unload();
    else
      bCancel_ = true;
  };
}

frmYtUpload::~frmYtUpload() {
  if (norv_) norv_->Unadvise(this);
}

bool frmYtUpload::JobRunning() const { return cmdExit.Caption() == strTextCancel_; }

bool frmYtUpload::EnsureControl() {
  if (norv_) return true;
  plat::com::CreateStatus st;
  norv_ = plat::com::CreateObjectAs<uploadctl::Inorv2>(uploadctl::kNorv2ProgId, &st);
  if (!norv_ && plat::com::RegisterServer(uploadctl::kNorv2ProgId, "libzqnorv2.so"))
    norv_ = plat::com::CreateObjectAs<uploadctl::Inorv2>(uploadctl::kNorv2ProgId, &st);
  if (!norv_) {
    ui::MsgBox("The upload component libzqnorv2.so cannot be loaded.", ui::vbCritical);
    return false;
  }
  norv_->Advise(this);
  return true;
}

void frmYtUpload::Form_Load() {
  bCancel_ = false;
  strTextExit_ = modLanguage::GetLangText("frmCommon", "btnExit", "Exit");
  strTextCancel_ = modLanguage::GetLangText("frmCommon", "btnCancel", "Cancel");
  modLanguage::LoadFormLang(this);
  upload::NameBoxesByLabels({{&lTitle, &txtTitle}, {&lKeyword, &txtKeyword}, {&lDescription, &txtDescription},
                             {&lAccount, &txtAccount}, {&lPassword, &txtPassword}, {&lCategory, &cmbCategory}});
  cmdRefresh.SetCaption(T("cmdLogIn", "Log in"));
  cmdExit.SetCaption(strTextExit_);
  // The password box and the privacy options stand in the column of the
  // other boxes, after their labels however long the localised captions.
  const int column = std::max(txtTitle.x(), lPassword.x() + lPassword.sizeHint().width() + 7);
  txtPassword.setGeometry(column, 78, txtTitle.geometry().right() + 1 - column, 22);
  cmdRefresh.setEnabled(false);
  cmdStartUpload.setEnabled(false);
  const int optLeft = std::max(txtTitle.x(), lPrivacy.x() + lPrivacy.sizeHint().width() + 25);
  optPublic.setGeometry(optLeft, 184, optPublic.sizeHint().width() + 15, 22);
  optPrivate.setGeometry(optPublic.geometry().right() + 1 + 25, 184, optPrivate.sizeHint().width() + 15, 22);
  lPrivacy.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lServer.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  LoadYtSettings();
}

void frmYtUpload::LoadYtSettings() {
  bLoading_ = true;
  txtTitle.SetText(session_.Project().title);
  const upload::RememberedLogin login = upload::kVideoSiteLogin.Load();
  if (login.remember) {
    chkRemUser.SetValue(1);
    txtAccount.SetText(login.account);
    txtPassword.SetText(login.password);
  } else {
    chkRemUser.SetValue(0);
  }
  bLoading_ = false;
  CredentialsEdited();
}

void frmYtUpload::SaveYtSettings() {
  upload::kVideoSiteLogin.Save(txtAccount.Text(), txtPassword.Text(), chkRemUser.Value() == 1);
}

void frmYtUpload::CredentialsEdited() {
  cmdRefresh.setEnabled(!txtAccount.Text().empty() && !txtPassword.Text().empty());
  cmdRefresh.SetCaption(T("cmdLogIn", "Log in"));
}

void frmYtUpload::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode == 13 && (txtAccount.hasFocus() || txtPassword.hasFocus())) {
    if (cmdRefresh.isEnabled()) cmdRefresh.click();
    handled = true;
  }
}

void frmYtUpload::Login() {
  if (!EnsureControl()) return;
  lRefresh.SetCaption(T("msgLoggingIn", "Logging in, please wait ..."));
  lRefresh.repaint();
  ui::DoEvents();
  const bool ok = YtLogin() && YtGetCategory();
  lRefresh.SetCaption("");
  if (!ok) return;
  cmdRefresh.SetCaption(T("cmdRefresh", "Refresh"));
  cmdStartUpload.setEnabled(true);
  SaveYtSettings();
}

bool frmYtUpload::YtLogin() {
  norv_->put_ExecStatus(0);
  norv_->LoginYouTube(Trim(txtAccount.Text()).c_str(), txtPassword.Text().c_str());
  int32_t status = 0;
  norv_->get_ExecStatus(&status);
  // The control answers before it returns; a status it never set counts as
  // no connection rather than a wait without end.
  if (status == 2) {
    ui::MsgBox(T("msgLoginFailed", "Wrong account or password!"));
    txtPassword.SetText("");
    // The help page is the installation's: shown only when its language
    // file names a web page for it.
    const std::string help = T("msgLoginFailedHelp", ""), link = T("msgLoginFailedHelpLink", "");
    if (!help.empty() && upload::IsWebLink(link)) modMsgBox::ShowLinkMsg(Lines(help), link, modLanguage::kProductName, 0, 0);
    return false;
  }
  if (status == -1 || status == 0) {
    ui::MsgBox(Lines(T("msgConnectionFailed",
                       "Can't connect to server, possibly because:\\n    1. Internet is not available.\\n    2. The "
                       "server is temporarily disabled.\\n")));
    return false;
  }
  return true;
}

bool frmYtUpload::YtGetCategory() {
  norv_->put_ExecStatus(0);
  std::string list;
  norv_->GetYouTubeCategoryList(&list);
  int32_t status = 0;
  norv_->get_ExecStatus(&status);
  if (status == -1 || status == 0) {
    ui::MsgBox(Lines(T("msgConnectionFailed",
                       "Can't connect to server, possibly because:\\n    1. Internet is not available.\\n    2. The "
                       "server is temporarily disabled.\\n")));
    return false;
  }
  plat::XmlDocument doc;
  if (!doc.LoadXml(list)) {
    ui::MsgBox("The category list cannot be read.", ui::vbOKOnly, "YtGetCategory");
    return false;
  }
  // A repeated login lists the categories once, not twice.
  cmbCategory.Clear();
  for (const std::string& term : upload::AssignableCategories(list)) cmbCategory.AddItem(term);
  if (cmbCategory.ListCount() > 0) cmbCategory.SetListIndex(0);
  return true;
}

void frmYtUpload::StartUpload() {
  cmdStartUpload.setEnabled(false);
  cmdExit.SetCaption(strTextCancel_);
  bCancel_ = false;
  if (ConvertToWmv()) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(plat::PathJoin(strWmvFolder_, "media.wmv"), ec);
    if (!ec && static_cast<int64_t>(size) >= upload::kVideoSizeLimit) {
      ui::MsgBox(T("msg2GLimit", "The video is 2 GB or larger: the site does not take it."));
    } else if (YtUpload()) {
      ShowReply();
    }
  }
  Close();
}

void frmYtUpload::Close() {
  cmdExit.SetCaption(strTextExit_);
  Unload();
}

void frmYtUpload::SetCameraArea(int32_t width, int32_t height) {
  const bindings::ConvertLibrary& api = bindings::ConvertLib();
  modDebug::DebugStep = "Get video's min dim";
  int32_t cw = 0, ch = 0;
  if (!api.GetVideoMinDim || !api.SetVideoAreaInWmv || api.GetVideoMinDim(session_.MediaFile().c_str(), &cw, &ch) != 1)
    return;
  modDebug::DebugStep = "Set video area in mp4";
  const upload::CameraArea a = upload::FitCamera(width, height, cw, ch);
  if (a.shown) api.SetVideoAreaInWmv(a.width, a.height, a.top, a.left);
}

bool frmYtUpload::ConvertToWmv() {
  const bindings::ConvertLibrary& api = bindings::ConvertLib();
  if (!api.Zq2WMV || !api.Zq2WMVTime || !api.StopZq2WMV) {
    ui::MsgBox(std::string("Library component `") + bindings::kConvertLibrary + "` missing", ui::vbOKOnly,
               "ConvertToWmv");
    return false;
  }
  std::string folder = "_zq2wmv_";
  if (!modGlobal::MakeTempFolder(folder)) {
    ui::MsgBox("The temporary folder cannot be made.", ui::vbOKOnly, "ConvertToWmv");
    return false;
  }
  strWmvFolder_ = folder;
  const bindings::CoreLibrary& core = bindings::CoreLib();
  const int64_t length = core.GetLength ? core.GetLength(session_.MediaFile().c_str()) : 0;
  int32_t width = 0, height = 0;
  if (core.GetFileHeaderDim) core.GetFileHeaderDim(session_.MediaFile().c_str(), &width, &height);
  SetCameraArea(width, height);
  const std::string target = plat::PathJoin(strWmvFolder_, "media.wmv");
  const int32_t cursorMode = std::atoi(session_.Project().RealCursor.c_str());
  appbase::PolledJob convert;
  convert.start = [&] {
    api.Zq2WMV(session_.MediaFile().c_str(), session_.Folder().c_str(), target.c_str(), cursorMode);
    return true;
  };
  convert.position = api.Zq2WMVTime;
  convert.stop = [&api] { api.StopZq2WMV(); };
  convert.stallLimitMs = kStallMs;
  convert.progress = [&](int32_t t) {
    const int pct =
        length > 0 && t > 0 ? static_cast<int>(static_cast<double>(t) / static_cast<double>(length) * 100 + 0.5) : 0;
    lStatus.SetCaption(T("msgConverting", "Converting file format ...") + " (" + std::to_string(pct) + "%)");
    ProgressBar1.SetValue(std::clamp(pct, 0, 100));
  };
  convert.cancelled = [this] { return bCancel_; };
  const appbase::JobResult r = appbase::WaitForJob(convert);
  if (r.end == appbase::JobEnd::Stopped) {
    ui::MsgBox(T("msgCancel", "Upload has been canceled!"));
    return false;
  }
  if (!r.Done()) {
    ui::MsgBox(T("msgConversionError", "Conversion error!"));
    return false;
  }
  ProgressBar1.SetValue(100);
  lStatus.SetCaption(T("msgConversionComplete", "Conversion complete!") + " ... (100%)");
  return true;
}

bool frmYtUpload::YtUpload() {
  if (Trim(txtTitle.Text()).empty()) {
    char date[32] = {};
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%x", std::localtime(&now));
    txtTitle.SetText(std::string(modLanguage::kProductName) + " Presentation, " + date);
  }
  bPutFileDone_ = false;
  const std::string path = plat::PathJoin(strWmvFolder_, "media.wmv");
  if (norv_->PutYouTubeFile(cmbCategory.Text().c_str(), txtTitle.Text().c_str(), txtKeyword.Text().c_str(),
                            txtDescription.Text().c_str(), path.c_str(), optPrivate.Value() ? 1 : 0) !=
      uploadctl::S_OK) {
    ui::MsgBox("The upload cannot be started.", ui::vbOKOnly, "YtUpload");
    return false;
  }
  const std::string uploading = T("msgUploading", "Uploading to YouTube ...");
  lStatus.SetCaption(uploading);
  ProgressBar1.SetValue(0);
  // Polled until the control's finish event; after the last byte the text
  // says the address is awaited.  A cancel, or a position that does not
  // move, ends the wait.
  appbase::PolledJob upload;
  upload.position = [this] {
    if (bPutFileDone_) return -1;
    int32_t p = 0;
    norv_->get_YouTubeUploadingProgress(&p);
    return std::clamp(p, 0, 100);
  };
  upload.stop = [this] { norv_->CancelPutFile(); };
  upload.stallLimitMs = kStallMs;
  upload.progress = [&](int32_t p) {
    ProgressBar1.SetValue(p);
    lStatus.SetCaption(p < 100 ? uploading + " (" + std::to_string(p) + "%)"
                               : T("msgGettingURL", "Getting URL from YouTube ..."));
  };
  upload.cancelled = [this] { return bCancel_; };
  const appbase::JobResult r = appbase::WaitForJob(upload);
  if (r.Done()) return true;
  ui::MsgBox(r.end == appbase::JobEnd::Stopped
                 ? T("msgCancel", "Upload has been canceled!")
                 : modLanguage::GetLangText("frmUpload", "norvNoResponse", "Upload failed! Server did not response."));
  return false;
}

void frmYtUpload::ShowReply() {
  std::string text;
  norv_->get_YouTubeReponse(&text);
  const upload::VideoReply r = upload::VideoReply::Read(text);
  if (!r.parsed) return;
  if (!r.errInfo.empty()) {
    ui::MsgBox(modLanguage::GetLangText("frmUpload", "norvError", "Server error:") + "\r\n" + r.errInfo);
    return;
  }
  ProgressBar1.SetValue(100);
  lStatus.SetCaption(T("msgComplete", "Upload is complete!") + " ... (100%)");
  const std::string message = T("msgComplete", "Upload is complete!") + "  " + T("msgUrl", "");
  if (upload::IsWebLink(r.url))
    modMsgBox::ShowLinkMsg(message, r.url, modLanguage::kProductName, 0, 0);
  else
    ui::MsgBox(message);
}

void frmYtUpload::Form_QueryUnload(bool& cancel, ui::UnloadMode) {
  if (JobRunning()) cancel = true;
}

void frmYtUpload::Form_Unload(bool& cancel) {
  (void)cancel;
  const bool remember = chkRemUser.Value() == 1;
  if ((remember && cmdRefresh.Caption() == T("cmdRefresh", "Refresh")) || !remember) SaveYtSettings();
  if (!strWmvFolder_.empty() && plat::IsFolder(strWmvFolder_)) modGlobal::RemoveFolder(strWmvFolder_);
}
