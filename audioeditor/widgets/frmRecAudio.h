#pragma once
// The narration recording dialog: Rec starts the track recording and the
// project playing along, the time and the input level show meanwhile, Stop
// (or closing) ends it and hands the file to the main window.  Owned by the
// main window: it stays above it and the owner takes no input while it shows.
#include <array>
#include <cstdint>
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
  explicit frmRecAudio(RecAudioHost host, QWidget* owner = nullptr);
  void cmdRec_Click();
  bool Recording() const { return bRecording; }
  // Rec was pressed at least once.
  bool Started() const { return bStarted; }
  // The recording ended because the file stopped growing for stallMs.
  bool DeviceLost() const { return bLost; }
  // Lit cells of the meter for an input level 0..99.
  static int LitCells(int32_t level);

  std::string outFile;
  // How long the file may stay the same size while recording.
  int32_t stallMs = 3000;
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
  void WatchGrowth();
  bool bRecording = false;
  bool bStarted = false;
  bool bLost = false;
  uint64_t startTick = 0;
  uintmax_t lastSize = 0;
  uint64_t grewAt = 0;
};
