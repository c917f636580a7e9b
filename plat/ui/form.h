#pragma once
// Forms: a top-level window with a load handler, an unload that its
// handlers may cancel, modal or modeless showing, a window id for messages
// and its controls by name.
#include <QWidget>

class QEventLoop;

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/msg/msg.h"

#include "plat/base/export.h"

namespace ui {

class DesignState;

// A window property: while true, the title bar's close is refused (the
// close button is off; X11 cannot grey it on a shown window).
inline constexpr const char* kCloseRefusedProperty = "brvCloseRefused";

// A window property: the form answers Escape itself (on its key's release),
// so that Escape does not press its Cancel button.
inline constexpr const char* kOwnEscapeProperty = "brvOwnEscape";

// Why a form is being unloaded.
enum class UnloadMode {
  FormControlMenu = 0,  // the title bar's close
  FormCode = 1,         // Unload from code
  AppWindows = 2,       // the session ends
  AppTaskManager = 3,
};

class BRV_EXPORT Form : public QWidget {
 public:
  // name becomes the objectName: the section of the form's texts.
  explicit Form(const std::string& name, QWidget* owner = nullptr);
  ~Form() override;

  std::string Name() const;
  std::string Caption() const;
  void SetCaption(const std::string& text);

  // Runs the load handler once; later calls do nothing until the form is
  // unloaded.  A form loaded again starts from its designed state: its
  // controls as they were when the form was first loaded.
  void Load();
  bool IsLoaded() const { return loaded_; }
  // Loads when needed and shows; modal returns when the form is unloaded
  // or hidden, with window messages and events running meanwhile.  A
  // handler may delete the form meanwhile.  Shown modally, the form stands
  // over its owner (or the active window, for a form without one) and
  // every other window of the program takes no input until it closes.
  void Show(bool modal = false);
  void Hide();
  bool IsModalShowing() const { return modalLoop_ != nullptr; }
  // Asks QueryUnload and Unload; false (form kept) when either cancels.
  // An unloaded form is hidden, its timers stop and its window id goes.
  bool Unload(UnloadMode mode = UnloadMode::FormCode);

  // Geometry in twips (Left, Top, Width, Height of the window).
  int LeftTw() const;
  int TopTw() const;
  int WidthTw() const;
  int HeightTw() const;
  void MoveTw(int left, int top, int width, int height);
  int ScaleWidthTw() const { return WidthTw(); }
  int ScaleHeightTw() const { return HeightTw(); }

  // A window id whose procedure is WindowProc, made on first use on the
  // form's (UI) thread; gone with the form.
  plat::WindowId hWnd();

  // Controls in the order they were made.
  const std::vector<QObject*>& Controls() const { return controls_; }
  QObject* Control(const std::string& name) const;
  // Called by the controls' constructors.
  void AddControl(QObject* control, const std::string& name, const char* typeName);

  std::function<void(int x, int y)> OnMouseMove;

 protected:
  virtual void Form_Load() {}
  // Set cancel to keep the form.
  virtual void Form_QueryUnload(bool& cancel, UnloadMode mode) {
    (void)cancel;
    (void)mode;
  }
  virtual void Form_Unload(bool& cancel) { (void)cancel; }
  virtual void Form_KeyDown(int keyCode, bool& handled) {
    (void)keyCode;
    (void)handled;
  }
  // Messages to hWnd(); the default returns plat::DefWindowProc's answer.
  virtual intptr_t WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);

  void closeEvent(QCloseEvent* e) override;
  // Enter presses the default button (or the focused one), Escape the
  // Cancel button: dialog_keys.h.  A form's own Form_KeyDown comes first.
  void keyPressEvent(QKeyEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  bool loaded_ = false;
  bool unloading_ = false;
  plat::WindowId hwnd_ = 0;
  QEventLoop* modalLoop_ = nullptr;
  std::vector<QObject*> controls_;
  std::unique_ptr<DesignState> design_;
};

// The loaded forms of the program, oldest first.
BRV_EXPORT std::vector<Form*> Forms();

// Type name of a control ("CommandButton", "UniLabel", ...), empty when it
// is not one.
BRV_EXPORT std::string TypeName(const QObject* control);

// Geometry of a control in twips, relative to its container.
BRV_EXPORT int LeftTw(const QWidget* w);
BRV_EXPORT int TopTw(const QWidget* w);
BRV_EXPORT int WidthTw(const QWidget* w);
BRV_EXPORT int HeightTw(const QWidget* w);
BRV_EXPORT void MoveTw(QWidget* w, int left, int top, int width, int height);

}  // namespace ui
