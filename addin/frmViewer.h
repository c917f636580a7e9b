#pragma once
// The slide-show recorder: the hidden window that receives the host's
// slide-show events, starts the recording of a show (the recorder's start
// sequence against the core library, in this process), writes one key frame
// and one index entry per slide, and stops and saves the project when the
// show ends.  While a show runs that it does not record, it sends the
// slides' titles and the pen to a running recorder bar.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appbase/hooker.h"
#include "appbase/main_bar.h"
#include "appbase/project_session.h"
#include "appbase/tracer.h"
#include "plat/office/office_model.h"
#include "plat/ui/timer_control.h"

namespace addin {

class dsrImagePowerPoint;

// What the recorder reaches outside this window; tests give their own.
struct ViewerServices {
  std::function<bool()> MapPresentationProject;
  std::function<bool(bool bNew)> OpenProject;
  // The drive, size and editor checks and the capture area over the show
  // (with the masks); false after their own messages.
  std::function<bool()> PrepareCapture;
  std::function<void()> UnloadMasks;
  // The recorder's encoder start and stop (their own messages).
  std::function<bool()> StartEncoding;
  std::function<bool()> StopEncoding;
  // Runs the recorder hidden with these arguments and waits for it, bounded.
  std::function<void(const std::vector<std::string>& args)> RunRecorder;
  // The status window while the recording is prepared (empty text: gone).
  std::function<void(const std::string& text)> ShowStatus;
  // The start curtain of the record command goes.
  std::function<void()> UnloadCurtain;
  // The recording badge is shown or goes.
  std::function<void(bool show)> RecStatus;
};

// The copied-data record's bytes of a slide title: its UTF-16LE code units,
// no terminator.
std::string SlideTitleBytes(const std::string& title);

class frmViewer : public frmMainBar {
 public:
  // Records into session's project, which services map and open.
  frmViewer(dsrImagePowerPoint& addin, ViewerServices services, const appbase::ProjectSession& session);
  ~frmViewer() override;

  // The host's events.
  void PptApp_SlideShowBegin();
  void PptApp_SlideShowNextSlide();
  void PptApp_SlideShowEnd();
  void PptApp_PresentationClose(const std::string& fullName);
  // The host went away (it ended or was killed): a recording stops and its
  // project is saved, as at the show's end.
  void HostGone();

  bool BeforeRecord();
  bool StartPowerPointRecord();
  void PrepareAndRecord();
  void DoSlideShowEnd();
  void ExitSlideShow();
  // Ends the recorded show: F12 and the encoder's failure poll.
  void StopShowOnError();
  bool PenMode();
  void SendPenOp(uint32_t message);

  // The stand-alone recorder's bar: by class, then by title; 0 for none.
  static plat::WindowId FindRecorderBar();
  static void SendSlideTitle(plat::WindowId bar, const std::string& title);

  // The encoder's failure poll ends the show (the bar's stop, in the add-in).
  void StopWinRecord() override { StopShowOnError(); }

  // State of the show being recorded.
  bool EncoderStarted = false;
  bool PrepareStarted = false;
  bool bSkipPres = false;
  uint32_t LastSlideTick = 0;
  int CurrentSlidePos = 0;
  std::string CurrentSlideTitle;
  std::string CurrentPresentation;
  int PptSlideWidth = 0, PptSlideHeight = 0;
  uint32_t LastEscTick = 0;
  std::unique_ptr<CHooker> KeyHooker;
  std::unique_ptr<CTracer> MouseHooker;

  ui::Timer tmrPrepareAndRecord;
  ui::Timer tmrSwitchPenColor;
  ui::Timer tmrLowVolTest;
  ui::Timer tmrTouch;

 protected:
  intptr_t WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

 private:
  office::Application* App();
  bool IsShowWindowAlive();
  // True when the show's window cannot be brought to the front.
  bool ActivateWindowFailed();
  // Another recording (this add-in's in another show, or another add-in's)
  // owns the show of this presentation.
  bool ShowOwnedElsewhere();
  void RestoreSaved();
  void RefuseStart(bool showMessage);
  void UndoStart(bool hookInstalled);
  void CleanUpAfterRecording();
  void StopMessageHook();
  void AddSlideEntry();

  dsrImagePowerPoint& addin_;
  ViewerServices s_;
  appbase::ProjectSession session_;
  bool hookInstalled_ = false;
  bool stopping_ = false;
  bool hostGone_ = false;
  bool toolbarHidden_ = false;
};

}  // namespace addin
