#pragma once
// The standard controls of a form.  Each is the Qt widget it stands for,
// named after the control (objectName) and registered with its form under
// a type name ("CommandButton", or "UniButton" for the Unicode pack's),
// which is what the form localiser keys on.  Texts are UTF-8.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cstdint>
#include <functional>
#include <string>

#include "plat/base/export.h"

namespace ui {

class Form;

// Colours 0x00BBGGRR on a widget's text and background.
BRV_EXPORT void SetForeColor(QWidget* w, uint32_t bgr);
BRV_EXPORT void SetBackColor(QWidget* w, uint32_t bgr);
BRV_EXPORT uint32_t BackColorOf(const QWidget* w);
BRV_EXPORT uint32_t ForeColorOf(const QWidget* w);

// The caption of any captioned control or form (labels, buttons, check and
// option boxes, frames, menu entries).
BRV_EXPORT std::string CaptionOf(const QObject* control);
BRV_EXPORT void SetCaptionOf(QObject* control, const std::string& text);

// A caption's "&" marks the access key and is not shown, "&&" shows one
// "&" (as on buttons); a label that shows outside text (a path, a message)
// turns that off.
class BRV_EXPORT Label : public QLabel {
 public:
  Label(Form* form, const std::string& name, const char* type = "Label", QWidget* container = nullptr);
  std::string Caption() const;
  void SetCaption(const std::string& text);
  bool UseMnemonic() const { return useMnemonic_; }
  void SetUseMnemonic(bool on);
  void SetBorder(bool single);
  // 0 left, 1 right, 2 centre
  void SetAlignment(int alignment);
  std::function<void()> OnClick;
  std::function<void(int x, int y)> OnMouseMove;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  QString caption_;
  bool useMnemonic_ = true;
};

class BRV_EXPORT CommandButton : public QPushButton {
 public:
  CommandButton(Form* form, const std::string& name, const char* type = "CommandButton",
                QWidget* container = nullptr);
  std::string Caption() const;
  void SetCaption(const std::string& text);
  // Escape in its dialog presses it ("cmdCancel", "cmdExit" and "cmdClose"
  // are Cancel buttons from the start); Enter presses the default button
  // (setDefault; "cmdOK" is one from the start).
  bool IsCancel() const { return cancel_; }
  void SetCancel(bool on) { cancel_ = on; }
  std::function<void()> OnClick;

 private:
  bool cancel_ = false;
};

// Check and option boxes break a caption too long for one line onto the
// next lines when the box is tall enough for them, at blanks.
class BRV_EXPORT CheckBox : public QCheckBox {
 public:
  CheckBox(Form* form, const std::string& name, const char* type = "CheckBox", QWidget* container = nullptr);
  std::string Caption() const;
  void SetCaption(const std::string& text);
  // 0 unchecked, 1 checked, 2 grey.  A new value set from code fires
  // OnClick, as a click would.
  int Value() const;
  void SetValue(int v);
  std::function<void()> OnClick;
  // Breaks the caption for the box's present size and font (done on every
  // resize and font change; a hidden box gets its resize only as it shows).
  void Rewrap();
  // The size for the caption on one line, however it is broken now.
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QString caption_, shown_;
  bool hasCaption_ = false;
};

class BRV_EXPORT OptionButton : public QRadioButton {
 public:
  OptionButton(Form* form, const std::string& name, const char* type = "OptionButton",
               QWidget* container = nullptr);
  std::string Caption() const;
  void SetCaption(const std::string& text);
  bool Value() const { return isChecked(); }
  // Selecting it from code fires OnClick, as a click would.
  void SetValue(bool v);
  std::function<void()> OnClick;
  void Rewrap();  // as CheckBox::Rewrap
  QSize sizeHint() const override;  // as CheckBox::sizeHint

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QString caption_, shown_;
  bool hasCaption_ = false;
};

class BRV_EXPORT TextBox : public QLineEdit {
 public:
  TextBox(Form* form, const std::string& name, const char* type = "TextBox", QWidget* container = nullptr);
  std::string Text() const;
  void SetText(const std::string& text);
  std::function<void()> OnChange;
};

class BRV_EXPORT ComboBox : public QComboBox {
 public:
  ComboBox(Form* form, const std::string& name, const char* type = "ComboBox", QWidget* container = nullptr);
  void AddItem(const std::string& text, intptr_t itemData = 0);
  void Clear() { clear(); }
  int ListCount() const { return count(); }
  // -1 when nothing is chosen.  Choosing another entry from code fires
  // OnClick, as the user's choice would.
  int ListIndex() const { return currentIndex(); }
  void SetListIndex(int i);
  std::string List(int i) const;
  intptr_t ItemData(int i) const;
  std::string Text() const;
  std::function<void()> OnClick;
};

class BRV_EXPORT Frame : public QGroupBox {
 public:
  Frame(Form* form, const std::string& name, const char* type = "Frame", QWidget* container = nullptr);
  std::string Caption() const;
  void SetCaption(const std::string& text);
};

// A panel with a back colour and an optional picture drawn at its origin.
class BRV_EXPORT PictureBox : public QWidget {
 public:
  PictureBox(Form* form, const std::string& name, const char* type = "PictureBox", QWidget* container = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  void SetBorder(bool single);
  std::function<void()> OnClick;
  std::function<void(int x, int y)> OnMouseMove;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  QImage picture_;
  bool border_ = false;
};

class BRV_EXPORT ProgressBar : public QProgressBar {
 public:
  ProgressBar(Form* form, const std::string& name, const char* type = "ProgressBar", QWidget* container = nullptr);
  void SetRange(int min, int max) { setRange(min, max); }
  int Value() const { return value(); }
  void SetValue(int v) { setValue(v); }
};

class BRV_EXPORT Slider : public QSlider {
 public:
  Slider(Form* form, const std::string& name, const char* type = "Slider", QWidget* container = nullptr);
  int Value() const { return value(); }
  void SetValue(int v) { setValue(v); }
  // Change fires when the value was set by the user or by code; Scroll
  // while the thumb is dragged.
  std::function<void()> OnChange;
  std::function<void()> OnScroll;
};

}  // namespace ui
