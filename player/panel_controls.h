#pragma once
// The drawn parts of the control bar: icon buttons, text labels, the
// position slider with its time tip, and the vertical volume and playback-
// rate sliders.  Every part passes its mouse moves on (screen coordinates)
// so that moving over the bar keeps it up.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace zqplayer {

// Mouse move in screen coordinates; true when something changed.
using MouseMoveFn = std::function<bool(int32_t keys, int32_t x, int32_t y)>;

// Colours of the artwork, also read by tests at key pixels.
namespace art {
inline constexpr QRgb kBar = 0xFF202428;
inline constexpr QRgb kButton[3] = {0xFF3A3A3A, 0xFF2C3440, 0xFF3C6EA8};  // disabled, normal, highlighted
inline constexpr QRgb kGlyph[3] = {0xFF707070, 0xFFE8E8E8, 0xFFFFFFFF};
inline constexpr QRgb kLabel = 0xFF181C20;
inline constexpr QRgb kTrack = 0xFF5A5E64;
inline constexpr QRgb kTrackEnd = 0xFF40444A;
inline constexpr QRgb kKnob = 0xFFE0A020;
inline constexpr QRgb kKnobEnd = 0xFFC08818;  // the knob resting at either end
inline constexpr QRgb kVTrack = 0xFF4A4E54;
inline constexpr QRgb kVKnob[2] = {0xFF40B060, 0xFF4080D0};  // volume, playback rate
inline constexpr QRgb kTipBack = 0xFFFAFAC3;                  // RGB(250, 250, 195)
}  // namespace art

enum ButtonType : int32_t {
  BT_PREV = 0, BT_PLAY, BT_PAUSE, BT_NEXT, BT_FULLSCREEN, BT_SKIP_BACK, BT_SKIP_FORWARD,
  BT_VOLUME, BT_RATE, BT_WINDOW, BT_REAL_ON, BT_REAL_OFF,
};

class CButton : public QWidget {
 public:
  CButton(QWidget* parent, int32_t type, MouseMoveFn move, std::function<void(int32_t)> click);
  int32_t type() const { return type_; }
  int32_t state() const { return state_; }
  void Enable(bool on);
  void Highlight(bool on);
  void HighlightByCursor(const QWidget* under) { Highlight(under == this); }
  void SetSpeed(double s);
  const std::string& text() const { return text_; }
  // Moving over the volume or rate button (shows its slider).
  std::function<void()> onHover;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  int32_t type_;
  int32_t state_;
  std::string text_ = "1.0x";
  MouseMoveFn move_;
  std::function<void(int32_t)> click_;
};

class CLabel : public QWidget {
 public:
  enum { Counter = 0, Time = 1 };
  CLabel(QWidget* parent, int32_t type, MouseMoveFn move);
  void SetCounter(int32_t current, int32_t count);
  void SetTime(int32_t t, int32_t duration);
  const std::string& text() const { return text_; }
  // Left click on the chapter counter: screen x.
  std::function<void(int32_t)> onClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  int32_t type_;
  std::string text_;
  MouseMoveFn move_;
};

// "h:mm:ss" of milliseconds.
std::string ClockText(int32_t ms);

class CTooltip : public QWidget {
 public:
  explicit CTooltip(QWidget* owner);
  void SetTime(int32_t t);
  const std::string& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::string text_ = "0:00:00";
};

class CMediaSlider : public QWidget {
 public:
  CMediaSlider(QWidget* parent, MouseMoveFn move, std::function<void(double)> seekFraction);
  void SetPosition(int32_t t, int32_t duration);
  double position() const { return pos_; }
  // x of the knob's left edge as drawn.
  int32_t KnobX() const;
  void HideTipUnless(const QWidget* under);
  CTooltip* tip() { return tip_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  double pos_ = 0;
  int32_t duration_ = 0;
  CTooltip* tip_;
  MouseMoveFn move_;
  std::function<void(double)> seek_;
};

class CMediaVerticalSlider : public QWidget {
 public:
  enum { Volume = 0, Rate = 1 };
  // apply gets the new position (0 top .. 1 bottom).
  CMediaVerticalSlider(QWidget* parent, int32_t mode, double initial, std::function<void(double)> apply);
  int32_t mode() const { return mode_; }
  double position() const { return pos_; }
  void SetPosition(double p);
  // The knob for a speed in tenths: the inverse of SpeedAt.
  void SetSpeed(int32_t tenths);
  static double PositionForSpeed(int32_t tenths);
  static double SpeedAt(double p) { return (1 - p) * 1.5 + 0.5; }
  void Place();
  int32_t KnobY() const;
  bool left() const { return left_; }
  void ClearLeft() { left_ = false; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }
  void leaveEvent(QEvent*) override { left_ = true; }

 private:
  void ApplyAt(int32_t y);
  int32_t mode_;
  double pos_;
  bool left_ = false;
  bool dragging_ = false;
  std::function<void(double)> apply_;
};

}  // namespace zqplayer
