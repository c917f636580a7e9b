#pragma once
// The object model over LibreOffice Impress: a UNO remote bridge on a named
// pipe of this user's (addin_pipe.h).  Calls are made from the caller's (UI) thread; the
// host's callbacks arrive on the bridge's threads and are handed to the UI
// thread through the poster given at connection.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/office/office_model.h"
#include "plat/proc/process.h"

namespace office {

// Runs a function on the UI thread, later.
using Poster = std::function<void(std::function<void()>)>;

// The command line that starts Impress accepting the bridge on pipeName
// and opening files (none: a new presentation).
std::vector<std::string> ImpressCommandLine(const std::string& pipeName, const std::vector<std::string>& files);

class UnoOffice : public Application {
 public:
  // Connects to the Impress that accepts on pipeName; nullptr when none
  // answers (error says why).  The events are delivered through post.
  static std::unique_ptr<UnoOffice> Connect(const std::string& pipeName, Events events, Poster post,
                                            std::string* error);
  // Tries Connect until timeoutMs have passed or stop() says to give up.
  static std::unique_ptr<UnoOffice> ConnectWithin(const std::string& pipeName, Events events, Poster post,
                                                  unsigned timeoutMs, const std::function<bool()>& stop,
                                                  std::string* error);
  ~UnoOffice() override;

  // Opens files in the connected Impress (each in a window of its own).
  bool OpenDocuments(const std::vector<std::string>& files, std::string* error);
  bool Connected() const;
  // True once Impress shows a presentation in a window (it has finished
  // loading the files it was started with); throws when Impress is gone.
  bool PresentationWindowReady();
  // Impress's windows of any kind (documents, its start screen); throws
  // when Impress is gone.
  int WindowCount();
  // Looks whether a slide show began or ended since the last look and
  // tells it as events (a slide show's slides are told by the show itself);
  // the caller looks a few times a second.
  void WatchSlideShows();
  // Asks Impress to end (it may refuse while a document waits to be saved).
  void TerminateHost();
  // Stops delivering events and lets the bridge go; the host keeps running.
  void Disconnect();

  std::string Version() override;
  int PresentationCount() override;
  std::string FullName() override;
  bool Saved() override;
  void SetSaved(bool saved) override;
  double SlideWidth() override;
  double SlideHeight() override;
  std::string DocumentProperty(const std::string& name) override;
  void SetDocumentProperty(const std::string& name, const std::string& value) override;
  int SlideCount() override;
  std::string SlideTitle(int index) override;
  std::vector<SlideText> SlideTexts(int index) override;
  std::vector<int> SelectedSlides() override;
  void RunSlideShow(int index) override;
  bool SlideShowRunning() override;
  int CurrentShowPosition() override;
  void GotoSlide(int index) override;
  int CurrentShowSlide() override;
  void ExitSlideShow() override;
  void ActivateShowWindow() override;
  void SetPenPointer(bool pen) override;
  bool PenPointer() override;
  void SetPenColor(unsigned rgb) override;
  unsigned PenColor() override;
  void InstallCommandBars(const CommandBars& bars) override;
  void RemoveCommandBars() override;
  void ShowToolbar(bool visible) override;

  struct Impl;

 private:
  explicit UnoOffice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace office
