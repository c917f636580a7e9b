#pragma once
// The narration recording dialog: Rec starts the track recording and the
// project playing along, the time and the input level show meanwhile, Stop
// (or closing) ends it and hands the file to the main window.
#include <array>
#include <functional>
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

// What the dialog asks of the main window and the core library.
struct RecAudioHost {
  std::function<int32_t()> startRecord, stopRecord, inputLevel;
  std::function<void()> execPlay, execStopRecord;
  std::function<int32_t()> startPos;
  std::function<void(int32_t)> setPosInfo;
};

class frmRecAudio : public ui::Form {
 public:
  static constexpr int kCells = 21;
  explicit frmRecAudio(RecAudioHost host);
  void cmdRec_Click();
  bool Recording() const { return bRecording; }
  // Lit cells of the meter for an input level 0..99.
  static int LitCells(int32_t level);

  std::string outFile;
  ui::CommandButton cmdRec;
  ui::Label lRecTime;
  QWidget picVolLevelCtn;
  std::array<QWidget*, kCells> volLevel{};
  ui::Timer tmrGetVol;
  ui::Timer tmrRecording;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  RecAudioHost host_;
  bool bRecording = false;
  uint64_t startTick = 0;
};
