#pragma once
// "YouTube Upload": logs in to the video-sharing site through the upload
// control, lists its assignable categories, converts the open project's
// media file into a Windows Media file and sends that with title,
// keywords, description, category and privacy; shows the new video's
// address.  Every job's ending closes the dialog.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "uploadctl/norv_iface.h"

namespace upload {

// The "term" of each category under the document's root that carries
// "yt:assignable", in document order.
std::vector<std::string> AssignableCategories(const std::string& categoryXml);

// The camera picture's place in a video of the screen's size: stepped down
// through the three camera sizes while it is wider than a fifth of the
// screen; shown only when the screen is at least as tall.
struct CameraArea {
  int32_t width = 0, height = 0, top = 0, left = 0;
  bool shown = false;
};
CameraArea FitCamera(int32_t screenWidth, int32_t screenHeight, int32_t cameraWidth, int32_t cameraHeight);

// What the site's upload reply says: an error code, or the video's page.
struct VideoReply {
  bool parsed = false;
  std::string errInfo, url;
  static VideoReply Read(const std::string& text);
};

inline constexpr int64_t kVideoSizeLimit = int64_t{2} * 1024 * 1024 * 1024;

}  // namespace upload

class frmYtUpload : public ui::Form, private uploadctl::InorvEvents {
 public:
  explicit frmYtUpload(const appbase::ProjectSession& session);
  ~frmYtUpload() override;

  ui::Frame frameInfo;
  ui::Label lTitle;
  ui::TextBox txtTitle;
  ui::Label lKeyword;
  ui::TextBox txtKeyword;
  ui::Label lDescription;
  ui::TextBox txtDescription;
  ui::Frame frameServer;
  ui::Label lServer;
  ui::Label lAccount;
  ui::TextBox txtAccount;
  ui::Label lPassword;
  ui::TextBox txtPassword;
  ui::CheckBox chkRemUser;
  ui::CommandButton cmdRefresh;
  ui::Label lRefresh;
  ui::Label lCategory;
  ui::ComboBox cmbCategory;
  ui::Label lPrivacy;
  ui::OptionButton optPublic;
  ui::OptionButton optPrivate;
  ui::Frame frameUpload;
  ui::Label lStatus;
  ui::ProgressBar ProgressBar1;
  ui::CommandButton cmdStartUpload;
  ui::CommandButton cmdExit;

  bool JobRunning() const;
  const std::string& WmvFolder() const { return strWmvFolder_; }

 protected:
  void Form_Load() override;
  void Form_QueryUnload(bool& cancel, ui::UnloadMode mode) override;
  void Form_Unload(bool& cancel) override;
  void Form_KeyDown(int keyCode, bool& handled) override;

 private:
  appbase::ProjectSession session_;
  void OnPutFileFinished() override { bPutFileDone_ = true; }

  bool EnsureControl();
  void CredentialsEdited();
  void Login();
  bool YtLogin();
  bool YtGetCategory();
  void StartUpload();
  bool ConvertToWmv();
  void SetCameraArea(int32_t width, int32_t height);
  bool YtUpload();
  void ShowReply();
  void LoadYtSettings();
  void SaveYtSettings();
  void Close();

  std::unique_ptr<uploadctl::Inorv2> norv_;
  std::string strTextExit_, strTextCancel_, strWmvFolder_;
  bool bCancel_ = false, bPutFileDone_ = false, bLoading_ = false;
};
