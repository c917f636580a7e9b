#pragma once
// The recorder dialogs' input level meter: 21 segments (0 to 20), yellow for
// 0 and 1, green for 2 to 12 and red for 13 to 20, lit from the left.
#include <QWidget>

namespace recorder {

inline constexpr int kLevelSegments = 21;

// Segments lit for an input level 0 to 100: 21 x level / 100 rounded to
// the nearest integer, halves to the even neighbour; clamped to 0..21.
int LitSegments(int level);

class LevelMeter : public QWidget {
 public:
  explicit LevelMeter(QWidget* parent = nullptr, const char* name = "InputLevel");
  // Lights the segments for the level.
  void SetLevel(int level);
  int Lit() const { return lit_; }
  // Segment index 0 to 20 shown (lit) or hidden.
  bool SegmentVisible(int index) const { return index >= 0 && index < lit_; }
  QSize sizeHint() const override { return {kLevelSegments * 8, 14}; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int lit_ = 0;
};

}  // namespace recorder
