#pragma once
// The bar's level meter: the sound level drawn as lit columns, and the
// low-volume counter that watches the level during a recording's first
// seconds.
#include <cstdint>

#include <QImage>

namespace ui {
class PictureBox;
}

namespace modLevel {

// The pixel value (blue in the lowest byte, then green, then red) of a
// column at p percent.
uint32_t LevelColor(int p);
// The level raised to the next multiple of 5.
int RoundLevel(int level);
// The meter picture of w x h pixels for a rounded level.
QImage LevelMeterPicture(int w, int h, int level);
// Draws the level into the box; level is rounded in place.
void DrawLevelMeter(ui::PictureBox& box, int& level);

}  // namespace modLevel

namespace modEncoder {

// Counts quiet checks: True while the level stays at or below nThreshold;
// False once sound was heard or, after more than nMaxCount quiet checks,
// once the low-volume warning was shown.  bReset clears the count.
bool CheckLowVolume(bool bReset, int32_t nMaxCount, int32_t nThreshold);

}  // namespace modEncoder
