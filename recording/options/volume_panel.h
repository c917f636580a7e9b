#pragma once
// The volume group shared by the low-volume warning and the volume dialog:
// the advice text (or the volume error), the 0..10 volume slider, the level
// meter and the first two on/off switches of the microphone line.
#include <string>
#include <vector>

#include "plat/ui/controls.h"
#include "recording/level_meter.h"

namespace recorder {

struct VolumePanel {
  ui::Frame* frameVolume = nullptr;
  ui::Label* lVolume = nullptr;
  ui::Slider* Slider1 = nullptr;
  LevelMeter* InputLevel = nullptr;
  ui::CheckBox* Check1[2] = {nullptr, nullptr};

  // Builds the controls on form; the meter fills meterWidth pixels.
  void Create(ui::Form* form, int width, int meterWidth);
  // The volume error in red in place of the advice; the slider off at 0.
  void ShowVolumeError();
  // Shows the first two switch names with their mixer values.
  void ShowSwitches(const std::string& names);
  void SetSliderQuietly(int value);
};

// The names of a buffer the library filled: the text before its first NUL,
// split at ";"; nothing when the buffer holds no NUL (no mixer).
// Each backslash-n pair of a language text as a line break.
std::string LineBreaks(const std::string& text);

std::vector<std::string> SwitchNames(const std::string& buffer, bool& hadMixer);

}  // namespace recorder
