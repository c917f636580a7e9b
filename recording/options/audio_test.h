#pragma once
// The microphone test of the options and device dialogs: a short recording
// from the dialog's open capture device into a raw file, played back, with
// the elapsed time shown.  The host supplies the controls and the lock of
// its other controls; the test file lives as long as this object.
#include <functional>
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/timer_control.h"

namespace recorder {

class AudioTest {
 public:
  struct Controls {
    ui::CommandButton* cmdRecord;
    ui::CommandButton* cmdStopRecord;
    ui::CommandButton* cmdPlay;
    ui::CommandButton* cmdStop;
    ui::Label* lTimeString;
    ui::Timer* tmrGetRecTime;
    ui::Timer* tmrGetPlayTime;
  };
  // lock(false) before a recording or playback, lock(true) after.
  AudioTest(const Controls& c, std::function<void(bool)> lock);
  ~AudioTest();
  AudioTest(const AudioTest&) = delete;
  AudioTest& operator=(const AudioTest&) = delete;

  // Stacks the buttons at their places: the stop buttons hidden, Play off.
  void StackButtons();
  void cmdRecord_Click();
  void cmdStopRecord_Click();
  void cmdPlay_Click();
  void cmdStop_Click();
  void tmrGetRecTime_Timer();
  void tmrGetPlayTime_Timer();
  // A recording or playback runs (the host must not close).
  bool Running() const;
  // The host closes: the test file goes.
  void DeleteTestFile();
  const std::string& TestFile() const { return testFile_; }

 private:
  bool MakeTestFile();
  Controls c_;
  std::function<void(bool)> lock_;
  std::string testFile_;
};

}  // namespace recorder
