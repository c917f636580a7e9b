#include "recording/level_meter.h"

#include <cmath>

#include <QPainter>

#include "recording/recorder_state.h"

namespace recorder {

int LitSegments(int level) {
  if (level < 0) level = 0;
  // 21 * level / 100 with banker's rounding, in integers: q + (r > 50 or r == 50 and q odd).
  const int scaled = kLevelSegments * level;
  int q = scaled / 100;
  const int r = scaled % 100;
  if (r > 50 || (r == 50 && (q % 2) == 1)) ++q;
  return q > kLevelSegments ? kLevelSegments : q;
}

LevelMeter::LevelMeter(ui::Form* form, const std::string& name, Look look, QWidget* container)
    : ui::PictureBox(form, name, "PictureBox", container), look_(look) {
  resize(sizeHint());
}

void LevelMeter::SetLevel(int level) {
  if (look_ == Look::Segments) {
    const int lit = LitSegments(level);
    level_ = level;
    if (lit == lit_ && !Picture().isNull()) return;
    lit_ = lit;
  } else {
    level_ = level;
    lit_ = width() > 0 ? std::clamp(level, 0, 100) * width() / 100 : 0;
  }
  Redraw();
}

void LevelMeter::resizeEvent(QResizeEvent* e) {
  ui::PictureBox::resizeEvent(e);
  SetLevel(level_);
}

void LevelMeter::Redraw() {
  SetPicture(look_ == Look::Columns ? modLevel::LevelMeterPicture(width(), height(), level_)
                                    : modLevel::SegmentMeterPicture(width(), height(), lit_));
}

}  // namespace recorder

namespace modLevel {

uint32_t LevelColor(int p) {
  if (p % 5 == 0) return 0x000000;
  if (p < 10) return 0xFFFF00;
  if (p > 70) return 0xFF0000;
  return 0x00FF00;
}

int RoundLevel(int level) {
  // round(level / 5 + 0.499) * 5 with halves to even: an integer level goes
  // up to the next multiple of 5.
  return static_cast<int>(std::nearbyint(level / 5.0 + 0.499)) * 5;
}

QImage LevelMeterPicture(int w, int h, int level) {
  if (w <= 0 || h <= 0) return {};
  QImage picture(w, h, QImage::Format_RGB32);
  const int lit = std::clamp(level, 0, 100) * w / 100;
  for (int x = 1; x <= w; ++x) {
    const uint32_t colour =
        x > lit ? 0 : LevelColor(static_cast<int>(std::nearbyint(x * 100.0 / w)));
    for (int y = 0; y < h; ++y) reinterpret_cast<uint32_t*>(picture.scanLine(y))[x - 1] = 0xFF000000u | colour;
  }
  return picture;
}

QImage SegmentMeterPicture(int w, int h, int lit) {
  if (w <= 0 || h <= 0) return {};
  QImage picture(w, h, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  const int segment = w / recorder::kLevelSegments;
  for (int i = 0; i < std::clamp(lit, 0, recorder::kLevelSegments); ++i) {
    const QColor c = i < 2 ? QColor(255, 255, 0) : i < 13 ? QColor(0, 255, 0) : QColor(255, 0, 0);
    p.fillRect(i * segment + 1, 0, std::max(1, segment - 2), h, c);
  }
  return picture;
}

void DrawLevelMeter(recorder::LevelMeter& box, int& level) {
  level = RoundLevel(level);
  box.SetLevel(level);
}

}  // namespace modLevel

namespace modEncoder {

bool CheckLowVolume(bool bReset, int32_t nMaxCount, int32_t nThreshold) {
  static int32_t counter = 0;
  if (bReset) {
    counter = 0;
    return true;
  }
  ++counter;
  if (counter > nMaxCount) {
    counter = 0;
    if (recorderForms::frmVolMsg) recorderForms::frmVolMsg();
    return false;
  }
  if (modGlobal::LastAudioLevel > nThreshold) {
    counter = 0;
    return false;
  }
  return true;
}

}  // namespace modEncoder
