#include "recorder/level_meter.h"

#include <cmath>

#include "plat/ui/controls.h"
#include "recorder/recorder_state.h"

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
  const int lit = level * w / 100;
  for (int x = 1; x <= w; ++x) {
    const uint32_t colour =
        x > lit ? 0 : LevelColor(static_cast<int>(std::nearbyint(x * 100.0 / w)));
    for (int y = 0; y < h; ++y) reinterpret_cast<uint32_t*>(picture.scanLine(y))[x - 1] = 0xFF000000u | colour;
  }
  return picture;
}

void DrawLevelMeter(ui::PictureBox& box, int& level) {
  level = RoundLevel(level);
  box.SetPicture(LevelMeterPicture(box.width(), box.height(), level));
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
