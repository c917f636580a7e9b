#pragma once
// CMediaPanel: the 21-pixel control bar at the bottom of the player's
// window (and of the full-screen window): play and pause, the chapter
// counter and menu, the position slider, volume and rate buttons, the
// full-screen and real-cursor buttons and the time display.
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plat/base/job_thread.h"
#include "player/chapters.h"
#include "player/panel_controls.h"

namespace zqplayer {

class CocxPlayer;

class CMediaPanel : public QWidget {
 public:
  CMediaPanel(QWidget* parent, CocxPlayer& owner);
  ~CMediaPanel() override;

  // A media was opened: chapters, visibility, duration.
  void InitForMedia(const std::string& media, bool byteRange, int32_t duration, bool withChapters = true);
  void SetPlayState(int32_t playState);
  void Position(int32_t t);
  // A live stream's duration is known once its header has come.
  void SetDuration(int32_t duration, int32_t t);
  void MovePanel(int32_t x, int32_t y, int32_t width);
  void MoveInto(QWidget* parent);
  void ShowFullScreenButtons(bool fullScreen);
  void ShowCursorButtons(bool realCursor);
  void SetSpeedText(double s) { rateButton_->SetSpeed(s); }
  int32_t PrevChapterTime() const;
  int32_t NextChapterTime() const;
  void UpdateHighlights(const QWidget* under);
  void SeekByByte(int32_t t);
  void ButtonClick(int32_t type);
  void ChapterMenu(int32_t screenX);
  // Slides up into its parent when shown.
  void SlideIn();

  // The chapter-file path of this control (SetZqpFile).
  void SetChapterPath(const std::string& p) { chapterPath_ = p; }
  const std::string& chapterPath() const { return chapterPath_; }

  // ---- state for the owner and tests ----
  int32_t barState() const { return barState_; }
  bool hasChapters() const { return chapters_.has_value(); }
  const std::vector<ChapterItem>& chapters() const;
  int32_t currentChapter() const { return current_; }
  QMenu* chapterMenu() { return menu_; }
  CButton* button(int32_t type) { return buttons_[static_cast<size_t>(type)]; }
  CLabel* counter() { return counter_; }
  CLabel* timeLabel() { return time_; }
  CMediaSlider* slider() { return slider_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent*) override;

 private:
  void Layout();
  void LoadChapters(const std::string& media, bool byteRange);
  void ApplyChapters(const std::optional<std::string>& text);
  void StopChapterFetch();
  bool Move(int32_t keys, int32_t x, int32_t y);

  CocxPlayer& owner_;
  std::vector<CButton*> buttons_;
  CLabel* counter_ = nullptr;
  CLabel* time_ = nullptr;
  CButton* rateButton_ = nullptr;
  CMediaSlider* slider_ = nullptr;
  QMenu* menu_ = nullptr;
  QTimer slide_;
  int32_t barState_ = -1;
  int32_t duration_ = 0;
  std::optional<std::vector<ChapterItem>> chapters_;
  int32_t current_ = 0;
  std::string chapterPath_;
  // A URL's chapter file comes on this worker; only the latest load counts.
  plat::JobThread chapterFetch_;
  std::atomic<bool> chapterStop_{false};
  uint32_t chapterLoad_ = 0;
};

}  // namespace zqplayer
