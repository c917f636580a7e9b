#include "recording/options/volume_panel.h"

#include "appbase/bindings/core_library.h"
#include "appbase/language.h"

namespace recorder {

std::string LineBreaks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void VolumePanel::Create(ui::Form* form, int width, int meterWidth) {
  frameVolume = new ui::Frame(form, "frameVolume", "UniFrame");
  frameVolume->SetCaption("Volume");
  frameVolume->setGeometry(8, 8, width, 186);
  lVolume = new ui::Label(form, "lVolume", "UniLabel", frameVolume);
  lVolume->SetCaption("1. using mic has better quality");
  lVolume->setWordWrap(true);
  lVolume->setGeometry(12, 18, width - 24, 70);
  Slider1 = new ui::Slider(form, "Slider1", "Slider", frameVolume);
  Slider1->setOrientation(Qt::Horizontal);
  Slider1->setRange(0, 10);
  Slider1->setGeometry(8, 96, width - 16, 30);
  InputLevel = new LevelMeter(form, "InputLevel", LevelMeter::Look::Segments, frameVolume);
  InputLevel->setGeometry(16, 136, meterWidth, 17);
  for (int i = 0; i < 2; ++i) {
    Check1[i] = new ui::CheckBox(form, "Check1", "UniCheckBox", frameVolume);
    Check1[i]->setGeometry(16 + i * 88, 160, 88, 17);
    Check1[i]->hide();
  }
  Slider1->OnChange = [this] {
    if (bindings::CoreLib().SetVolumeScale) bindings::CoreLib().SetVolumeScale(Slider1->Value());
  };
  for (int i = 0; i < 2; ++i)
    Check1[i]->OnClick = [this, i] {
      if (Check1[i]->isVisible() && bindings::CoreLib().MixerSet) bindings::CoreLib().MixerSet(i, Check1[i]->Value());
    };
}

void VolumePanel::SetSliderQuietly(int value) {
  Slider1->blockSignals(true);
  Slider1->SetValue(value);
  Slider1->blockSignals(false);
}

void VolumePanel::ShowVolumeError() {
  std::string text = modLanguage::GetLangText("frmConfig", "msgGetVolumeError");
  text = LineBreaks(text);
  lVolume->SetCaption(text);
  ui::SetForeColor(lVolume, 255);
  lVolume->setGeometry(InputLevel->x(), lVolume->y(), Slider1->x() + Slider1->width() - InputLevel->x(),
                       lVolume->height());
  Slider1->setEnabled(false);
  SetSliderQuietly(0);
}

std::vector<std::string> SwitchNames(const std::string& buffer, bool& hadMixer) {
  std::vector<std::string> out;
  const size_t nul = buffer.find('\0');
  hadMixer = nul != std::string::npos;
  if (!hadMixer || nul == 0) return out;
  const std::string text = buffer.substr(0, nul);
  size_t start = 0;
  for (;;) {
    const size_t semi = text.find(';', start);
    out.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

void VolumePanel::ShowSwitches(const std::string& names) {
  bool hadMixer = false;
  const std::vector<std::string> list = SwitchNames(names, hadMixer);
  for (size_t i = 0; i < list.size() && i < 2; ++i) {
    Check1[i]->SetCaption(list[i]);
    Check1[i]->blockSignals(true);
    const int v = bindings::CoreLib().MixerGet ? bindings::CoreLib().MixerGet(static_cast<int32_t>(i)) : 0;
    // Showing the mixer's value is no click of the user.
    Check1[i]->setCheckState(v == 1 ? Qt::Checked : Qt::Unchecked);
    Check1[i]->blockSignals(false);
    Check1[i]->show();
  }
}

}  // namespace recorder
