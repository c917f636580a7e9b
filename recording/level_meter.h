#pragma once
// The recorder's sound-level meter, one widget for the bar and the options,
// device and volume dialogs, each fed the level 0 to 100 (the core's level
// message or GetAudioVolume).  The bar shows it as lit columns coloured by
// each column's percentage; the dialogs as 21 segments.  Beside it, the
// low-volume counter that watches the level in a recording's first seconds.
#include <cstdint>
#include <string>

#include <QImage>

#include "plat/ui/controls.h"

namespace recorder {

inline constexpr int kLevelSegments = 21;

// Segments lit for a level 0 to 100: 21 x level / 100 rounded to the
// nearest integer, halves to the even neighbour; clamped to 0..21.
int LitSegments(int level);

class LevelMeter : public ui::PictureBox {
 public:
  enum class Look {
    Columns,   // the bar: column x of w lit up to level x w / 100
    Segments,  // the dialogs: 21 segments, yellow 0-1, green 2-12, red 13-20
  };
  LevelMeter(ui::Form* form, const std::string& name, Look look, QWidget* container = nullptr);

  // Shows the level (0 to 100) in the meter's look.
  void SetLevel(int level);
  Look GetLook() const { return look_; }
  int Level() const { return level_; }
  // Columns or segments lit.
  int Lit() const { return lit_; }
  // Segment index 0 to 20 shown (lit) or hidden.
  bool SegmentVisible(int index) const { return look_ == Look::Segments && index >= 0 && index < lit_; }
  QSize sizeHint() const override { return {kLevelSegments * 8, 14}; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Redraw();
  Look look_;
  int level_ = 0;
  int lit_ = 0;
};

}  // namespace recorder

namespace modLevel {

// The pixel value (blue in the lowest byte, then green, then red) of a
// column at p percent.
uint32_t LevelColor(int p);
// The level raised to the next multiple of 5.
int RoundLevel(int level);
// The bar's meter picture of w x h pixels for a rounded level.
QImage LevelMeterPicture(int w, int h, int level);
// The dialogs' meter picture: lit segments on a transparent band.
QImage SegmentMeterPicture(int w, int h, int lit);
// Draws the level into the bar's meter; level is rounded in place.
void DrawLevelMeter(recorder::LevelMeter& box, int& level);

}  // namespace modLevel

namespace modEncoder {

// Counts quiet checks: True while the level stays at or below nThreshold;
// False once sound was heard or, after more than nMaxCount quiet checks,
// once the low-volume warning was shown.  bReset clears the count.
bool CheckLowVolume(bool bReset, int32_t nMaxCount, int32_t nThreshold);

}  // namespace modEncoder
