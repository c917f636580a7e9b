#include "upload/frmUpload.h"

#include <QTimer>

#include <cctype>
#include <ctime>

#include "appbase/common_text.h"
#include "appbase/config.h"
#include "appbase/debug_log.h"
#include "appbase/encoded_settings.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/ini_file.h"
#include "appbase/language.h"
#include "appbase/msg_box.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "appbase/time_text.h"
#include "plat/base/file_io.h"
#include "plat/base/install_files.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "upload/box_names.h"
#include "upload/remembered_login.h"
#include "upload/server_replies.h"
#include "upload/text_digest.h"

namespace upload {
std::string FolderCachePath() { return plat::PathJoin(plat::UserConfigFolder(), "getfolder.xml"); }
}  // namespace upload

namespace {

constexpr char kSection[] = "configure";

std::string T(const char* key, const std::string& def = "") { return modLanguage::GetLangText("frmUpload", key, def); }

std::string Trim(std::string s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool IsNumber(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return s.size() < 10;
}

int32_t ToId(const std::string& s) { return IsNumber(s) ? std::stoi(s) : 0; }

}  // namespace

frmUpload::frmUpload(const appbase::ProjectSession& session)
    : Form("frmUpload"),
      frameInfo(this, "frameInfo", "UniFrame"),
      lTitle(this, "lTitle", "UniLabel", &frameInfo),
      txtTitle(this, "txtTitle", "UniTextBox", &frameInfo),
      lAuthor(this, "lAuthor", "UniLabel", &frameInfo),
      txtAuthor(this, "txtAuthor", "UniTextBox", &frameInfo),
      frameServer(this, "frameServer", "UniFrame"),
      lUrl(this, "lUrl", "UniLabel", &frameServer),
      txtServerIP(this, "txtServerIP", "UniTextBox", &frameServer),
      chkRemUser(this, "chkRemUser", "UniCheckBox", &frameServer),
      lAccount(this, "lAccount", "UniLabel", &frameServer),
      txtAccount(this, "txtAccount", "UniTextBox", &frameServer),
      lPassword(this, "lPassword", "UniLabel", &frameServer),
      txtPassword(this, "txtPassword", "UniTextBox", &frameServer),
      cmdLogIn(this, "cmdLogIn", "UniButton", &frameServer),
      lFolder(this, "lFolder", "UniLabel", &frameServer),
      lFolderPath(this, "lFolderPath", "UniLabel", &frameServer),
      imgOpenTV(this, "imgOpenTV", "UniButton", &frameServer),
      lDocUrl(this, "lDocUrl", "UniLabel", &frameServer),
      txtDocUrl(this, "txtDocUrl", "UniTextBox", &frameServer),
      lOverwriteMode(this, "lOverwriteMode", "UniLabel", &frameServer),
      lPrivacy(this, "lPrivacy", "UniLabel", &frameServer),
      optPublic(this, "optPublic", "UniOption", &frameServer),
      optPrivate(this, "optPrivate", "UniOption", &frameServer),
      chkPreOptimize(this, "chkPreOptimize", "UniCheckBox"),
      cmdStartUpload(this, "cmdStartUpload", "UniButton"),
      cmdExit(this, "cmdExit", "UniButton"),
      frameUpload(this, "frameUpload", "UniFrame"),
      lStatus(this, "lStatus", "Label", &frameUpload),
      ProgressBar1(this, "ProgressBar1", "ProgressBar", &frameUpload),
      TreeView1(this, "TreeView1", "TreeView"),
      TmrAnimation(this, "TmrAnimation", 700, false),
      session_(session) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetCaption("Configure / Upload Server");
  frameInfo.SetCaption("Metadata");
  lTitle.SetCaption("Title:");
  lAuthor.SetCaption("Author:");
  frameServer.SetCaption("Information");
  lUrl.SetCaption("Server:");
  chkRemUser.SetCaption("Remember account and password");
  lAccount.SetCaption("Account:");
  lPassword.SetCaption("Password:");
  txtPassword.setEchoMode(QLineEdit::Password);
  cmdLogIn.SetCaption("Log In");
  lFolder.SetCaption("Folder:");
  lFolderPath.SetBorder(true);
  imgOpenTV.SetCaption("\xe2\x96\xbe");  // a down-pointing triangle
  imgOpenTV.setAccessibleName("Choose folder");
  lDocUrl.SetCaption("Address:");
  // The hint lies in the box while it is empty.
  txtDocUrl.setPlaceholderText("The address of the content to replace");
  lOverwriteMode.SetCaption("Replace content by its address");
  lOverwriteMode.SetUseMnemonic(false);
  lOverwriteMode.SetAlignment(1);
  ui::SetForeColor(&lOverwriteMode, 0xCC0000);  // blue, as a link
  lOverwriteMode.setCursor(Qt::PointingHandCursor);
  lPrivacy.SetCaption("Privacy:");
  optPublic.SetCaption("Public");
  optPrivate.SetCaption("Private");
  optPublic.SetValue(true);
  chkPreOptimize.SetCaption("Compress the project before uploading");
  chkPreOptimize.SetValue(1);
  cmdStartUpload.SetCaption("Start Upload");
  cmdExit.SetCaption("Exit");
  frameUpload.SetCaption("");
  lStatus.SetCaption("Packing Files ...");
  ProgressBar1.SetRange(0, 100);

  // Pixel layout: 460 wide; the progress frame lies below the idle height.
  setFixedWidth(460);
  frameInfo.setGeometry(8, 6, 444, 78);
  lTitle.setGeometry(10, 20, 70, 22);
  txtTitle.setGeometry(84, 20, 350, 22);
  lAuthor.setGeometry(10, 48, 70, 22);
  txtAuthor.setGeometry(84, 48, 350, 22);
  frameServer.setGeometry(8, 90, 444, 184);
  lUrl.setGeometry(10, 22, 70, 22);
  txtServerIP.setGeometry(84, 22, 350, 22);
  lAccount.setGeometry(10, 52, 70, 22);
  txtAccount.setGeometry(84, 52, 130, 22);
  lPassword.setGeometry(222, 52, 70, 22);
  txtPassword.setGeometry(296, 52, 138, 22);
  chkRemUser.setGeometry(84, 80, 250, 22);
  cmdLogIn.setGeometry(334, 80, 100, 26);
  lFolder.setGeometry(10, 116, 70, 22);
  lFolderPath.setGeometry(84, 116, 322, 22);
  imgOpenTV.setGeometry(408, 116, 26, 22);
  lDocUrl.setGeometry(10, 116, 70, 22);
  txtDocUrl.setGeometry(84, 116, 350, 22);
  lOverwriteMode.setGeometry(184, 140, 250, 18);
  lPrivacy.setGeometry(10, 158, 70, 22);
  optPublic.setGeometry(84, 158, 100, 22);
  optPrivate.setGeometry(190, 158, 100, 22);
  chkPreOptimize.setGeometry(16, 282, 430, 22);
  cmdStartUpload.setGeometry(240, 312, 110, 28);
  cmdExit.setGeometry(356, 312, 96, 28);
  frameUpload.setGeometry(8, 350, 444, 70);
  lStatus.setGeometry(10, 14, 424, 22);
  ProgressBar1.setGeometry(10, 40, 424, 20);
  TreeView1.setGeometry(8 + 84, 90 + 138, 322, 180);
  TreeView1.setHeaderHidden(true);
  TreeView1.hide();
  SetPrivacyVisible(false);
  lDocUrl.hide();
  txtDocUrl.hide();
  lOverwriteMode.hide();

  auto edited = [this] {
    if (!bLoadingConfig_) LoggedOut();
  };
  txtServerIP.OnChange = edited;
  txtAccount.OnChange = edited;
  txtPassword.OnChange = edited;
  cmdLogIn.OnClick = [this] { Login(); };
  imgOpenTV.OnClick = [this] { ToggleFolderTree(); };
  lFolderPath.OnClick = [this] { ToggleFolderTree(); };
  TreeView1.OnNodeClick = [this](const std::string& key) { NodeClicked(key); };
  lOverwriteMode.OnClick = [this] {
    if (!lOverwriteMode.isEnabled()) return;
    ToggleOverwriteMode();
    if (IsOverwriteMode()) txtDocUrl.setFocus();
  };
  cmdStartUpload.OnClick = [this] { StartUpload(); };
  cmdExit.OnClick = [this] { ExitClicked(); };
  TmrAnimation.OnTimer = [this] { lStatus.SetCaption(lStatus.Caption() + "."); };
}

frmUpload::~frmUpload() {
  if (norv_) norv_->Unadvise(this);
}

bool frmUpload::EnsureControl() {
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

std::string frmUpload::GetSelFolderID() const {
  return tree_.SelLeafNode ? std::to_string(tree_.SelLeafNode->ID) : std::string();
}
std::string frmUpload::GetSelFolderName() const { return tree_.SelLeafNode ? tree_.SelLeafNode->name : std::string(); }

void frmUpload::SetJobHeight(bool running) {
  // Idle, the progress frame lies below the visible area.
  setFixedHeight(running ? frameUpload.geometry().bottom() + 8 : cmdExit.geometry().bottom() + 10);
}

void frmUpload::SetPrivacyVisible(bool b) {
  lPrivacy.setVisible(b);
  optPublic.setVisible(b);
  optPrivate.setVisible(b);
}

void frmUpload::EnableFolderChoice(bool b) {
  lFolder.setEnabled(b);
  lFolderPath.setEnabled(b);
  imgOpenTV.setEnabled(b);
}

void frmUpload::EnableDocUrl(bool b) {
  lDocUrl.setEnabled(b);
  txtDocUrl.setEnabled(b);
  lOverwriteMode.setEnabled(b);
  // A server without the row offers no link to it.
  lOverwriteMode.setVisible(b);
}

void frmUpload::ToggleOverwriteMode() {
  const bool toDocUrl = !IsOverwriteMode();
  lDocUrl.setVisible(toDocUrl);
  txtDocUrl.setVisible(toDocUrl);
  lFolder.setVisible(!toDocUrl);
  lFolderPath.setVisible(!toDocUrl);
  imgOpenTV.setVisible(!toDocUrl);
  if (toDocUrl) TreeView1.hide();
  lOverwriteMode.SetCaption(toDocUrl ? T("lBasicMode", "Choose a folder instead")
                                     : T("lOverwriteMode", "Replace content by its address"));
  cmdStartUpload.setEnabled(CanStart());
}

void frmUpload::LoggedOut() {
  cmdLogIn.SetCaption(T("cmdLogIn", "Log In"));
  cmdStartUpload.setEnabled(false);
  lFolderPath.SetCaption(T("msgNotLogin", "Not logged in"));
  EnableFolderChoice(false);
  if (IsDocUrlEnabled()) EnableDocUrl(false);
  bEncPassword_ = true;
  bLoggedIn_ = false;
}

void frmUpload::Form_Load() {
  SetJobHeight(false);
  modLanguage::LoadFormLang(this);
  upload::NameBoxesByLabels({{&lTitle, &txtTitle}, {&lAuthor, &txtAuthor}, {&lUrl, &txtServerIP},
                             {&lAccount, &txtAccount}, {&lPassword, &txtPassword}, {&lDocUrl, &txtDocUrl}});
  lOverwriteMode.SetCaption(T("lOverwriteMode", "Replace content by its address"));
  bEncPassword_ = true;
  bConnecting_ = bUploading_ = false;
  iPrivacy_ = 0;
  iSlideWidth_ = 560;
  iSlideHeight_ = 420;
  chkPreOptimize.setEnabled(plat::IsFile(session_.MediaFile()));
  LoadConfig();
  QTimer::singleShot(100, this, [this] { StartTimer(); });
}

void frmUpload::LoadConfig() {
  bLoadingConfig_ = true;
  std::string server = Trim(modEncoder::GetEncodedSetting(kSection, "serverIP", modConfig::DefaultUploadServer()));
  const upload::RememberedLogin login = upload::kContentServerLogin.Load();
  strAccount_ = login.account;
  std::string password = login.password;
  strFolderID_ = modEncoder::GetEncodedSetting(kSection, "folderID", "1");
  strFolderName_ = modEncoder::GetEncodedSetting(kSection, "folderName", "test");
  CProjectFile& project = session_.Project();
  if (strAccount_.empty() || password.empty()) {
    upload::bServerLoggedIn = false;
    strAccount_.clear();
    password.clear();
    if (!project.NorvServerUrl.empty() && project.NorvServerUrl != "0") {
      server = project.NorvServerUrl;
      strFolderID_ = project.NorvServerFolderID;
    }
  }
  chkRemUser.SetValue(login.remember ? 1 : 0);
  txtTitle.SetText(project.title);
  txtAuthor.SetText(project.Author);

  std::string urlFile;
  if (plat::ReadWholeFile(plat::PathJoin(plat::ProgramFolder(), "defaultURL.txt"), urlFile)) {
    server = Trim(urlFile.substr(0, urlFile.find_first_of("\r\n")));
    txtServerIP.setEnabled(false);
    lUrl.setEnabled(false);
  }
  const std::string ini = plat::InstallFileToRead("zq_customize.ini");
  if (plat::IsFile(ini)) {
    const std::string url = modRegINI::ReadIniString("upload", "url", ini);
    if (modRegINI::ReadIniString("upload", "url_lock", ini) == "1") {
      server = url;
      txtServerIP.setEnabled(false);
    }
    if (modRegINI::ReadIniString("upload", "first_time", ini) == "1") {
      const std::string account = modRegINI::ReadIniString("upload", "account", ini);
      const std::string filePassword = modRegINI::ReadIniString("upload", "password", ini);
      // The user's copy takes "first_time" 0 and never keeps the password;
      // from the box it reaches only the protected store.
      const std::string mine = plat::InstallFileToWrite("zq_customize.ini");
      if (!mine.empty() && modRegINI::WriteIniString("upload", "first_time", "0", mine)) {
        if (!filePassword.empty()) modRegINI::WriteIniString("upload", "password", "", mine);
        server = url;
        strAccount_ = account;
        password = filePassword;
      }
    }
  }
  server_ = upload::ServerAddress::Parse(server);
  txtServerIP.SetText(server);
  txtAccount.SetText(strAccount_);
  txtPassword.SetText(password);
  chkPreOptimize.SetValue(plat::SettingsStore::Read(kSection, "chkPreOptimize", "1") == "1" ? 1 : 0);
  bLoadingConfig_ = false;
}

void frmUpload::StartTimer() {
  if (!IsLoaded()) return;
  if (upload::bServerLoggedIn) {
    bEncPassword_ = upload::bServerEncPassword;
    LoadCachedFolders();
  } else {
    if (!upload::kContentServerLogin.Remembered()) {
      LoggedOut();
      return;
    }
    strFolderID_ = modEncoder::GetEncodedSetting(kSection, "folderID", "");
    LoadCachedFolders();
  }
  cmdLogIn.SetCaption(T("cmdRefresh", "Refresh"));
  EnableFolderChoice(true);
  bLoggedIn_ = true;
  cmdStartUpload.setEnabled(CanStart());
}

bool frmUpload::CanStart() const { return bLoggedIn_ && !bUploading_ && (IsOverwriteMode() || tree_.SelLeafNode); }

void frmUpload::LoadCachedFolders() {
  plat::XmlDocument doc;
  if (!doc.Load(upload::FolderCachePath())) return;
  const upload::FolderReply r = upload::FolderReply::Read(doc);
  SetPrivacyVisible(r.privacy);
  SetTreeViewData(&doc);
  SetTreeViewSelNode(ToId(strFolderID_));
}

void frmUpload::SaveConfig(const plat::XmlDocument& reply) {
  CProjectFile& project = session_.Project();
  const std::string title = Trim(txtTitle.text().toStdString()), author = Trim(txtAuthor.text().toStdString());
  if (title != project.title || author != project.Author) {
    project.title = title;
    project.Author = author;
    modGlobal::SaveProject(session_);
  }
  modEncoder::SaveEncodedSetting(kSection, "serverIP", upload::ServerAddress::Parse(txtServerIP.text().toStdString()).Stored());
  upload::kContentServerLogin.Save(txtAccount.text().toStdString(), txtPassword.text().toStdString(),
                                   chkRemUser.Value() == 1);
  if (!tree_.SelLeafNode) {
    upload::bServerLoggedIn = false;
    return;
  }
  modEncoder::SaveEncodedSetting(kSection, "folderID", GetSelFolderID());
  modEncoder::SaveEncodedSetting(kSection, "folderName", GetSelFolderName());
  reply.Save(upload::FolderCachePath());
  plat::SettingsStore::Write(kSection, "chkPreOptimize", chkPreOptimize.Value() == 1 ? "1" : "0");
}

std::string frmUpload::PasswordToSend(bool* failed) {
  const std::string plain = Trim(txtPassword.text().toStdString());
  if (!bEncPassword_) return plain;
  std::string d = modEncrypt::PasswordDigest(plain);
  if (d.empty()) {
    ui::MsgBox("Failed to hash string!");
    if (failed) *failed = true;
  }
  return d;
}

void frmUpload::Login() {
  if (bUploading_) {
    ui::MsgBox(T("msgCannotRefresh", "Cannot refresh when uploading!"));
    return;
  }
  if (!EnsureControl()) return;
  server_ = upload::ServerAddress::Parse(txtServerIP.text().toStdString());
  lFolderPath.SetCaption("Refresh data from " + server_.host + " ...");
  cmdLogIn.setEnabled(false);
  EnableFolderChoice(false);
  bConnecting_ = false;
  bool failed = false;
  const std::string password = PasswordToSend(&failed);
  if (failed) {
    lFolderPath.SetCaption("");
    cmdLogIn.setEnabled(true);
    return;
  }
  const CProjectFile& project = session_.Project();
  const std::string contentId = IsNumber(project.NorvServerContentID) ? project.NorvServerContentID : "0";
  std::string exParam = "tool=b." + project.version;
  if (ToId(contentId) > 0 && server_.Stored() == project.NorvServerUrl)
    exParam += "&folderid=" + project.NorvServerFolderID + "&contentid=" + contentId;
  bLoginPending_ = true;
  norv_->GetFolder(server_.Url("/norv/getfolder/").c_str(), Trim(txtAccount.text().toStdString()).c_str(),
                   password.c_str(), exParam.c_str());
}

void frmUpload::ShowError(const std::string& code, const std::string& title) {
  const std::string text = T(("msg_" + code).c_str());
  if (!text.empty())
    ui::MsgBox(text, ui::vbOKOnly, title);
  else
    ui::MsgBox(T("norvError", "Server error:") + "\n" + code, ui::vbOKOnly, title);
}

void frmUpload::OnGetFolderFinished() {
  if (!bLoginPending_) return;
  bLoginPending_ = false;
  lFolderPath.SetCaption("");
  cmdLogIn.setEnabled(true);
  EnableFolderChoice(true);
  // A failed refresh leaves the folder chosen before, shown, and the upload
  // to it as it was.
  auto failed = [this] {
    if (bLoggedIn_ && tree_.SelLeafNode) lFolderPath.SetCaption(NodePath(tree_.SelLeafNode));
    cmdStartUpload.setEnabled(CanStart());
  };
  std::string reply;
  norv_->get_Response(&reply);
  if (reply.rfind("<?xml", 0) != 0) {
    failed();
    ShowError("0", "GetFolder");
    return;
  }
  plat::XmlDocument doc;
  if (!doc.LoadXml(reply)) {
    failed();
    ui::MsgBox("Parse XML error!", ui::vbOKOnly, "GetFolder");
    return;
  }
  const upload::FolderReply r = upload::FolderReply::Read(doc);
  if (!r.errInfo.empty()) {
    failed();
    // A refused password is never sent again in the clear: the server
    // either takes the digest or the login fails.
    ShowError(r.errInfo, "GetFolder");
    return;
  }
  if (!r.supported) {
    failed();
    ui::MsgBox(T("msg_NotSupportB7", "Not support Quorvel8 upload! Please contact the system administrator!"));
    return;
  }
  bUploadAsQ7_ = r.q7;
  SetPrivacyVisible(r.privacy);
  // The server may replace content given by its address.
  if (r.urlOverwrite) {
    EnableDocUrl(true);
    if (!r.docUrl.empty()) txtDocUrl.SetText(r.docUrl);
  } else {
    if (IsOverwriteMode()) ToggleOverwriteMode();
    EnableDocUrl(false);
  }
  if (!r.hasItems) {
    ui::MsgBox("No uploadable folder!");
    cmdStartUpload.setEnabled(false);
    return;
  }
  const int32_t keep = tree_.SelLeafNode ? tree_.SelLeafNode->ID : ToId(strFolderID_);
  SetTreeViewData(&doc);
  SetTreeViewSelNode(keep);
  cmdLogIn.SetCaption(T("cmdRefresh", "Refresh"));
  EnableFolderChoice(true);
  bLoggedIn_ = true;
  cmdStartUpload.setEnabled(CanStart());
  SaveConfig(doc);
}

void frmUpload::SetTreeViewData(const plat::XmlDocument* doc) {
  tree_.Clear();
  TreeView1.Clear();
  if (doc) {
    const pugi::xml_node root = doc->DocumentElement();
    std::string error;
    const bool ok = root.child("folder") ? SetFolderTree(tree_, root.child("folder"), false, error)
                                         : SetFolderTree(tree_, root, true, error);
    if (!ok) ui::MsgBox(error);
  }
  setEnabled(false);
  TreeView1.AddNode("", "id=0", server_.host);
  int count = 0;
  for (CFolderNode* n = tree_.GetNextNode(tree_.RootNode); n; n = tree_.GetNextNode(n)) {
    TreeView1.AddNode("id=" + std::to_string(n->PID), "id=" + std::to_string(n->ID), n->name);
    if (++count % 5 == 0) {
      lFolderPath.SetCaption("\"" + n->name + "\" " + modLanguage::GetLangText("frmAdd", "msg_buildingFolder"));
      ui::DoEvents();
    }
  }
  if (QTreeWidgetItem* root = TreeView1.Node("id=0")) root->setExpanded(true);
  setEnabled(true);
  lFolderPath.SetCaption("");
}

std::string frmUpload::NodePath(const CFolderNode* n) const {
  std::string path;
  for (; n && n != tree_.RootNode; n = n->Parent) path = path.empty() ? n->name : n->name + "/" + path;
  return path;
}

void frmUpload::SetTreeViewSelNode(int32_t id) {
  CFolderNode* node = tree_.FindNode(id);
  if (node && node->Uploadable) tree_.SelLeafNode = node;
  if (!tree_.SelLeafNode) {
    lFolderPath.SetCaption("");
    return;
  }
  TreeView1.Select("id=" + std::to_string(tree_.SelLeafNode->ID));
  lFolderPath.SetCaption(NodePath(tree_.SelLeafNode));
}

void frmUpload::ToggleFolderTree() {
  if (TreeView1.isVisible()) {
    TreeView1.hide();
    return;
  }
  TreeView1.show();
  TreeView1.raise();
  TreeView1.setFocus();
  if (tree_.SelLeafNode) {
    TreeView1.Select("id=" + std::to_string(tree_.SelLeafNode->ID));
    if (QTreeWidgetItem* p = TreeView1.Node("id=" + std::to_string(tree_.SelLeafNode->PID))) p->setExpanded(true);
  }
}

void frmUpload::NodeClicked(const std::string& key) {
  const int32_t id = key.rfind("id=", 0) == 0 ? ToId(key.substr(3)) : -1;
  CFolderNode* node = id > 0 ? tree_.FindNode(id) : nullptr;
  if (node && node->Uploadable) {
    tree_.SelLeafNode = node;
    lFolderPath.SetCaption(NodePath(node));
    TreeView1.hide();
    cmdStartUpload.setEnabled(CanStart());
    return;
  }
  // A folder that only holds others, or the server: the choice stays.
  if (tree_.SelLeafNode) TreeView1.Select("id=" + std::to_string(tree_.SelLeafNode->ID));
}

void frmUpload::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode == 13 && (txtServerIP.hasFocus() || txtAccount.hasFocus() || txtPassword.hasFocus())) {
    if (cmdLogIn.isEnabled()) cmdLogIn.click();
    handled = true;
  } else if (keyCode == 27) {
    if (TreeView1.isVisible()) {
      TreeView1.hide();
    } else {
      Unload();
    }
    handled = true;
  }
}

void frmUpload::Form_QueryUnload(bool& cancel, ui::UnloadMode) {
  if (bUploading_) {
    cancel = true;
    ui::MsgBox(T("msgUnloadFailed", "Cannot exit while uploading!"));
  }
}

void frmUpload::Form_Unload(bool& cancel) {
  (void)cancel;
  if (!session_.Folder().empty()) modGlobal::RemoveFolder(plat::PathJoin(session_.Folder(), "slides"));
  const bool remember = chkRemUser.Value() == 1;
  if (bLoggedIn_) {
    upload::bServerLoggedIn = true;
    upload::bServerEncPassword = bEncPassword_;
    upload::kContentServerLogin.Save(txtAccount.text().toStdString(), txtPassword.text().toStdString(), remember);
  } else {
    upload::bServerLoggedIn = false;
    if (!remember) upload::kContentServerLogin.Save("", "", false);
  }
  TreeView1.hide();
}
