#include "recorder/options/level_meter.h"

#include <QPainter>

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

LevelMeter::LevelMeter(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(name);
  resize(sizeHint());
}

void LevelMeter::SetLevel(int level) {
  const int lit = LitSegments(level);
  if (lit == lit_) return;
  lit_ = lit;
  update();
}

void LevelMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width() / kLevelSegments;
  for (int i = 0; i < lit_; ++i) {
    const QColor c = i < 2 ? QColor(255, 255, 0) : i < 13 ? QColor(0, 255, 0) : QColor(255, 0, 0);
    p.fillRect(i * w + 1, 0, w - 2, height(), c);
  }
}

}  // namespace recorder
