#include "plat/ui/form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

#include "plat/ui/app.h"
#include "plat/ui/design_state.h"
#include "plat/ui/dialog_keys.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/keys.h"
#include "plat/ui/text_fit.h"
#include "plat/ui/timer_control.h"

namespace ui {
namespace {

std::vector<Form*>& LoadedForms() {
  static std::vector<Form*> forms;
  return forms;
}

// The application must exist before the QWidget base is made.
QWidget* WithApplication(QWidget* owner) {
  EnsureApplication();
  return owner;
}

}  // namespace

Form::Form(const std::string& name, QWidget* owner) : QWidget(WithApplication(owner), Qt::Window) {
  InstallMessagePump();
  setObjectName(QString::fromStdString(name));
  setMouseTracking(true);
}

Form::~Form() {
  auto& forms = LoadedForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (modalLoop_) modalLoop_->quit();
  if (hwnd_) plat::DestroyWindow(hwnd_);
  // The child controls die after this body, in QWidget's destructor: their
  // destroyed() handlers must not reach the list, which is gone by then.
  for (QObject* c : controls_) QObject::disconnect(c, &QObject::destroyed, this, nullptr);
  controls_.clear();
}

std::string Form::Name() const { return objectName().toStdString(); }
std::string Form::Caption() const { return windowTitle().toStdString(); }

void Form::SetCaption(const std::string& text) {
  setWindowTitle(QString::fromStdString(text));
  if (hwnd_) plat::SetWindowText(hwnd_, text);
}

void Form::Load() {
  if (loaded_) return;
  if (!design_) {
    design_ = std::make_unique<DesignState>();
    design_->Capture(this, controls_);
  } else {
    design_->Restore();
  }
  loaded_ = true;
  LoadedForms().push_back(this);
  Form_Load();
}

void Form::Show(bool modal) {
  // Handlers run inside Load and the modal loop may delete this form.
  QPointer<Form> self(this);
  Load();
  if (!self || !loaded_) return;  // the load handler unloaded it
  // The captions are final once loaded: the font is chosen for them as the form appears.
  if (!isVisible()) FitFormFont(this);
  if (!modal || modalLoop_) {
    show();
    return;
  }
  // Qt takes a window's modality as it is shown: a form already on the
  // screen is shown again, over its owner, for its owner to be blocked.
  if (isVisible()) hide();
  SetOwnerWindow(this);
  setWindowModality(Qt::ApplicationModal);
  show();
  if (!self) return;
  QEventLoop loop;
  modalLoop_ = &loop;
  NotifyModalForm(this);
  if (loaded_ && isVisible()) loop.exec();
  if (!self) return;
  modalLoop_ = nullptr;
  setWindowModality(Qt::NonModal);
}

void Form::Hide() { hide(); }

bool Form::Unload(UnloadMode mode) {
  if (!loaded_ || unloading_) return !loaded_;
  bool cancel = false;
  Form_QueryUnload(cancel, mode);
  if (cancel) return false;
  Form_Unload(cancel);
  if (cancel) return false;
  unloading_ = true;
  hide();
  unloading_ = false;
  loaded_ = false;
  auto& forms = LoadedForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  for (QObject* c : controls_)
    if (auto* t = dynamic_cast<Timer*>(c)) t->SetEnabled(false);
  // Its window goes with it, and the window's timers; the next use makes one.
  if (hwnd_) {
    const plat::WindowId w = hwnd_;
    hwnd_ = 0;
    plat::DestroyWindow(w);
  }
  if (modalLoop_) modalLoop_->quit();
  return true;
}

int Form::LeftTw() const { return PixelsToTwipsX(frameGeometry().x()); }
int Form::TopTw() const { return PixelsToTwipsY(frameGeometry().y()); }
int Form::WidthTw() const { return PixelsToTwipsX(width()); }
int Form::HeightTw() const { return PixelsToTwipsY(height()); }

void Form::MoveTw(int left, int top, int width, int height) {
  move(TwipsToPixelsX(left), TwipsToPixelsY(top));
  resize(std::max(1, TwipsToPixelsX(width)), std::max(1, TwipsToPixelsY(height)));
}

plat::WindowId Form::hWnd() {
  if (!hwnd_) {
    hwnd_ = plat::CreateWindow("BrivantaForm", Caption(),
                               [this](plat::WindowId, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
                                 return WindowProc(msg, wp, lp);
                               });
  }
  return hwnd_;
}

intptr_t Form::WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg == plat::WM_CLOSE) {
    Unload(UnloadMode::FormControlMenu);
    return 0;
  }
  return msg == plat::WM_DESTROY ? 0 : plat::DefWindowProc(hwnd_, msg, wParam, lParam);
}

QObject* Form::Control(const std::string& name) const {
  const QString n = QString::fromStdString(name);
  for (QObject* c : controls_)
    if (c->objectName() == n) return c;
  return nullptr;
}

void Form::AddControl(QObject* control, const std::string& name, const char* typeName) {
  control->setObjectName(QString::fromStdString(name));
  control->setProperty("brvType", QString::fromLatin1(typeName));
  controls_.push_back(control);
  QObject::connect(control, &QObject::destroyed, this, [this, control] {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  });
}

void Form::closeEvent(QCloseEvent* e) {
  if (!unloading_ && loaded_ && property(kCloseRefusedProperty).toBool()) {
    e->ignore();
    return;
  }
  if (unloading_ || !loaded_ || Unload(UnloadMode::FormControlMenu))
    e->accept();
  else
    e->ignore();
}

void Form::keyPressEvent(QKeyEvent* e) {
  bool handled = false;
  Form_KeyDown(KeyCodeOf(e), handled);
  if (!handled && !property(kOwnEscapeProperty).toBool() && e->key() == Qt::Key_Escape) handled = PressCancel(this);
  if (!handled && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) handled = PressDefaultButton(this);
  if (!handled) QWidget::keyPressEvent(e);
}

void Form::mouseMoveEvent(QMouseEvent* e) {
  if (!OnMouseMove) return QWidget::mouseMoveEvent(e);
  OnMouseMove(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
  e->accept();
}

void Form::hideEvent(QHideEvent* e) {
  if (modalLoop_) modalLoop_->quit();
  QWidget::hideEvent(e);
}

std::vector<Form*> Forms() { return LoadedForms(); }

std::string TypeName(const QObject* control) {
  return control ? control->property("brvType").toString().toStdString() : std::string();
}

int LeftTw(const QWidget* w) { return PixelsToTwipsX(w->x()); }
int TopTw(const QWidget* w) { return PixelsToTwipsY(w->y()); }
int WidthTw(const QWidget* w) { return PixelsToTwipsX(w->width()); }
int HeightTw(const QWidget* w) { return PixelsToTwipsY(w->height()); }

void MoveTw(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), std::max(0, TwipsToPixelsX(width)),
                 std::max(0, TwipsToPixelsY(height)));
}

}  // namespace ui
