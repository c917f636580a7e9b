#pragma once
// The seek-bar control of the editors: a fraction 0..1 drawn as a filled
// bar with a cursor line, picked with the mouse.  Colours are OLE colours
// (0x00BBGGRR, or a system colour index with the top bit set).
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class ZqProgCtrl : public QWidget {
 public:
  // What the host's form keeps of the control.
  using PropertyBag = std::map<std::string, std::string>;

  static constexpr uint32_t kSystemColour = 0x80000000;
  static constexpr uint32_t kHighlight = kSystemColour | 13;
  static constexpr uint32_t kWindowBackground = kSystemColour | 5;
  static constexpr uint32_t kWindowText = kSystemColour | 8;

  explicit ZqProgCtrl(QWidget* parent = nullptr);

  uint32_t ForeColor() const { return foreColor_; }
  void SetForeColor(uint32_t c);
  uint32_t BackColor() const { return backColor_; }
  void SetBackColor(uint32_t c);
  uint32_t BorderColor() const { return borderColor_; }
  void SetBorderColor(uint32_t c);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool on);
  float value() const { return value_; }
  // Above 1 is stored as 1; there is no lower limit.
  void set_value(float v);

  void ReadProperties(const PropertyBag& bag);
  void WriteProperties(PropertyBag& bag) const;
  // A property was set since the last WriteProperties.
  bool Changed() const { return changed_; }

  // The fraction a pointer at column x stands for.
  float FractionAt(int x) const;
  // The drawn picture (what the surface shows).
  const QImage& Picture() const { return picture_; }

  std::function<void()> ValueChange;
  std::function<void(float fraction)> MouseMove;
  // A left button released over the bar, after the value has moved there.
  std::function<void()> MouseUp;

  static QColor ToQColor(uint32_t oleColour);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void Redraw();

  uint32_t foreColor_ = kHighlight;
  uint32_t backColor_ = kWindowBackground;
  uint32_t borderColor_ = kWindowText;
  float value_ = 0;
  mutable bool changed_ = false;
  QImage picture_;
};
