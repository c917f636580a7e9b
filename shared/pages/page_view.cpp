#include "shared/pages/page_view.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "appbase/debug_log.h"
#include "shared/pages/page_rule.h"

namespace editorPages {

class PageView::Interceptor : public QWebEngineUrlRequestInterceptor {
 public:
  std::string folder;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const std::string url = info.requestUrl().toString().toStdString();
    if (!PageRequestAllowed(url, folder)) info.block(true);
  }
};

// Script errors go to the log, script dialogs nowhere.
class PageView::Page : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    if (level == ErrorMessageLevel)
      modDebug::AppendErrLog("page script: " + message.toStdString() + " (" + source.toStdString() + ":" +
                             std::to_string(line) + ")");
  }
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
};

PageView::PageView(QWidget* parent) : QWidget(parent), interceptor_(std::make_unique<Interceptor>()) {
  setAccessibleName("Page");
}

PageView::~PageView() {
  delete view_;
  delete profile_;
}

void PageView::EnsureView() {
  if (view_) return;
  // A profile of its own, kept in memory, whose every request is checked.
  profile_ = new QWebEngineProfile(this);
  profile_->setUrlRequestInterceptor(interceptor_.get());
  QWebEngineSettings* s = profile_->settings();
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  view_ = new QWebEngineView(this);
  view_->setPage(new Page(profile_, view_));
  view_->setGeometry(rect());
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool) {
    if (DocumentComplete) DocumentComplete(view_->url().toString().toStdString());
  });
  view_->show();
}

void PageView::Navigate(const std::string& file, const std::string& pageFolder) {
  EnsureView();
  interceptor_->folder = pageFolder;
  view_->load(QUrl::fromLocalFile(QString::fromStdString(file)));
}

void PageView::Blank() {
  if (!view_) return;
  interceptor_->folder.clear();
  view_->load(QUrl("about:blank"));
}

void PageView::RunScript(const std::string& script) {
  if (view_) view_->page()->runJavaScript(QString::fromStdString(script));
}

void PageView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (view_) view_->setGeometry(rect());
}

}  // namespace editorPages
