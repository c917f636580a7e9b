#pragma once
// "Configure / Upload Server": logs in to the course content server (the
// password or its digest), shows the account's folders as a drop-down
// tree, and sends the open project (ProjectFolder, MediaFile and the
// current project) to the chosen folder: version check, quota and
// overwrite rules, re-compression when asked, verification, the package
// sent in blocks with progress, the server's ids stored in the project and
// the link shown.
#include <functional>
#include <memory>
#include <string>

#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"
#include "plat/ui/views.h"
#include "plat/xml/xml_document.h"
#include "upload/folder_tree.h"
#include "upload/server_address.h"
#include "uploadctl/norv_iface.h"

namespace upload {

// The login outlives the dialog for the rest of the process.
inline bool bServerLoggedIn = false;
inline bool bServerEncPassword = true;

// The folder-list cache: the last successful folder reply, in the user's
// own configuration folder.
std::string FolderCachePath();

}  // namespace upload

class frmUpload : public ui::Form, private uploadctl::InorvEvents {
 public:
  explicit frmUpload(const appbase::ProjectSession& session);
  ~frmUpload() override;

  ui::Frame frameInfo;
  ui::Label lTitle;
  ui::TextBox txtTitle;
  ui::Label lAuthor;
  ui::TextBox txtAuthor;
  ui::Frame frameServer;
  ui::Label lUrl;
  ui::TextBox txtServerIP;
  ui::CheckBox chkRemUser;
  ui::Label lAccount;
  ui::TextBox txtAccount;
  ui::Label lPassword;
  ui::TextBox txtPassword;
  ui::CommandButton cmdLogIn;
  ui::Label lFolder;
  ui::Label lFolderPath;
  ui::CommandButton imgOpenTV;
  ui::Label lDocUrl;
  ui::TextBox txtDocUrl;
  ui::Label lOverwriteMode;
  ui::Label lPrivacy;
  ui::OptionButton optPublic;
  ui::OptionButton optPrivate;
  ui::CheckBox chkPreOptimize;
  ui::CommandButton cmdStartUpload;
  ui::CommandButton cmdExit;
  ui::Frame frameUpload;
  ui::Label lStatus;
  ui::ProgressBar ProgressBar1;
  ui::TreeView TreeView1;
  ui::Timer TmrAnimation;

  // Inside the presentation add-in: the presentation that takes the
  // project's title and author as its document properties.
  std::function<void(const std::string& title, const std::string& author)> ppAppObj;

  // The chosen folder; "" when none is chosen.
  std::string GetSelFolderID() const;
  std::string GetSelFolderName() const;
  const CFolderTree& FolderTree() const { return tree_; }
  bool Uploading() const { return bUploading_; }
  bool UploadAsQ7() const { return bUploadAsQ7_; }
  // The version-7 copy of the running job ("" when none).
  const std::string& Q7Folder() const { return strQ7Folder_; }
  // The document-URL row (overwriting content given by its address) is
  // shown instead of the folder row; the server offers it.
  bool IsOverwriteMode() const { return !lDocUrl.isHidden(); }
  bool IsDocUrlEnabled() const { return lDocUrl.isEnabled(); }
  void ToggleOverwriteMode();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  void Form_Unload(bool& cancel) override;
  void Form_KeyDown(int keyCode, bool& handled) override;

 private:
  appbase::ProjectSession session_;
  void OnGetFolderFinished() override;
  void OnGetVersionFinished() override;
  void OnPutFileFinished() override;

  bool EnsureControl();
  void LoadConfig();
  void StartTimer();
  void LoadCachedFolders();
  void SaveConfig(const plat::XmlDocument& reply);
  void LoggedOut();
  void EnableFolderChoice(bool b);
  void EnableDocUrl(bool b);
  void SetPrivacyVisible(bool b);
  std::string PasswordToSend(bool* failed);

  void Login();
  void SetTreeViewData(const plat::XmlDocument* doc);
  void SetTreeViewSelNode(int32_t id);
  void ToggleFolderTree();
  void NodeClicked(const std::string& key);
  std::string NodePath(const CFolderNode* n) const;

  void StartUpload();
  void RequestVersion();
  bool PreOptimize();
  void UploadPackage();
  bool SendPackage(const std::string& package);
  void ShowJobError();
  void ReadyAgain();
  void EndJob();  // bUploading off and the dialog unloads
  void ExitClicked();
  // Cancel while the server's first reply is awaited.
  void CancelVersionWait();
  // Start Upload needs a place on the server: a chosen folder, or the
  // address of the content to replace.
  bool CanStart() const;

  // The version-7 package, for servers that take only that edition.
  void PrepareQ7Copy();
  bool ConvertToQ7();
  void CreateSlides();
  void MakeBlankPicture(const std::string& path, int32_t width, int32_t height);
  void WriteNorvProfile();
  bool PackFiles(const std::string& folder);
  // What a complete package lacks ("" when nothing).
  std::string MissingFromPackage(const std::string& zip) const;
  void RemoveQ7Copy();
  void ShowError(const std::string& code, const std::string& title);
  void SetJobHeight(bool running);

  std::unique_ptr<uploadctl::Inorv2> norv_;
  CFolderTree tree_;
  upload::ServerAddress server_;
  std::string strAccount_, strPassword_, strFolderID_ = "1", strFolderName_, strContentID_ = "0", strLink_;
  bool bEncPassword_ = true, bConnecting_ = false, bUploading_ = false, bCancel_ = false;
  bool bPutFileDone_ = false, bNeedVerify_ = false, bUploadAsQ7_ = false, bWantSlides_ = false;
  bool bLoadingConfig_ = false, bLoginPending_ = false, bLoggedIn_ = false, bOverwriteByUrl_ = false;
  std::string strQ7Folder_, strQ7Version_;
  bool bPreparing_ = false;
  bool bAwaitingVersion_ = false;  // a version query is out and its reply not handled
  int iSlideWidth_ = 560, iSlideHeight_ = 420, iPrivacy_ = 0;
};
