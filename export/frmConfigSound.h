#pragma once
// The background music dialog: a music file and its volume for the
// project's page, previewed in the project's own page; Save copies the file
// into the project folder as "bgsound.<ext>" and stores the project.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "shared/pages/page_view.h"

class frmConfigSound : public ui::Form {
 public:
  explicit frmConfigSound(const appbase::ProjectSession& session);

  ui::Frame UniFrame1;
  ui::Label lNote, lFile, lVolume;
  editorPages::PageView ie;
  ui::TextBox txtFile;
  ui::CommandButton cmdBrowse, cmdSave, cmdExit;
  ui::Slider sldVolume;

  bool PageReady() const { return pageReady_; }
  void cmdBrowse_Click();
  void cmdSave_Click();
  // The page's URL as it finished loading.
  void DocumentComplete(const std::string& url);

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  appbase::ProjectSession session_;
  void SendFile();
  void SendVolume();
  bool pageReady_ = false;
  std::string previewCopy_;  // the one tmp_ file this dialog made
};
