#pragma once
// The web view of page rows and of the project page's previews: shows a
// page of the working folder, lets it read only its own folder, never a
// remote address, and keeps script errors and script dialogs away from the
// user.  The browser engine starts with the first page shown.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QWebEngineView;
class QWebEngineProfile;

namespace editorPages {

class PageView : public QWidget {
 public:
  explicit PageView(QWidget* parent);
  ~PageView() override;
  // file: the page's path; pageFolder: the only folder it may read.
  void Navigate(const std::string& file, const std::string& pageFolder);
  void Blank();
  // Runs a script in the page shown (nothing before the first page).
  void RunScript(const std::string& script);
  // Fired with the address of every page that has loaded.
  std::function<void(const std::string& url)> DocumentComplete;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void EnsureView();
  class Interceptor;
  class Page;
  std::unique_ptr<Interceptor> interceptor_;
  QWebEngineProfile* profile_ = nullptr;
  QWebEngineView* view_ = nullptr;
};

}  // namespace editorPages
