#pragma once
// The background music dialog: a music file and its volume for the
// project's page, previewed in the project's own page; Save copies the file
// into the project folder as "bgsound.<ext>" and stores the project.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class QWebEngineView;

namespace zqexport {

// The project page in a web view that may read only the project folder and
// shows no script dialogs.
class PagePreview : public QWidget {
 public:
  explicit PagePreview(QWidget* parent);
  ~PagePreview() override;
  void Navigate(const std::string& file, const std::string& folder);
  void RunScript(const std::string& script);
  // The url of every page that finished loading.
  std::function<void(const std::string& url)> DocumentComplete;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  class Interceptor;
  class Page;
  std::unique_ptr<Interceptor> interceptor_;
  QWebEngineView* view_ = nullptr;
};

}  // namespace zqexport

class frmConfigSound : public ui::Form {
 public:
  frmConfigSound();

  ui::Frame UniFrame1;
  ui::Label lNote, lFile, lVolume;
  zqexport::PagePreview ie;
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
  void SendFile();
  void SendVolume();
  bool pageReady_ = false;
  std::string previewCopy_;  // the one tmp_ file this dialog made
};
