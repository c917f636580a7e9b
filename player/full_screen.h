#pragma once
// Full screen: the top-level window that shows the picture over the whole
// screen with the bar moved into it, and the fading notice telling the
// user how to leave.
#include <QTimer>
#include <QWidget>

#include <string>

namespace zqplayer {

class CocxPlayer;

inline constexpr char kFullScreenNotice[] =
    "\n\xe8\xab\x8b\xe6\x8c\x89 ESC \xe7\xb5\x90\xe6\x9d\x9f\xe5\x85\xa8\xe8\x9e\xa2\xe5\xb9\x95\xe6\x92\xad\xe6\x94\xbe\n"
    " Click ESC to close full screen playback\n";

class CCanvas : public QWidget {
 public:
  explicit CCanvas(CocxPlayer& owner);
  ~CCanvas() override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  CocxPlayer& owner_;
};

class CNotifyWnd : public QWidget {
 public:
  CNotifyWnd(CocxPlayer& owner, int32_t width, int32_t height, int32_t durationMs, int32_t alpha, int32_t y,
             int32_t x);
  ~CNotifyWnd() override;
  int32_t alpha() const { return current_; }
  bool fading() const { return timer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void Tick();
  CocxPlayer& owner_;
  int32_t alpha_, current_, duration_, remaining_;
  QTimer timer_;
};

}  // namespace zqplayer
