#pragma once
// The add-in object: its connection to the presentation program, the
// command bars it puts there, the dispatch of their clicks and the command
// procedures with their common steps.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plat/office/office_model.h"

namespace addin {

// What the commands reach outside the object: the project opening, the
// core library, the dialogs and the programs they start.  Tests give their
// own.
struct Services {
  std::function<bool()> MapPresentationProject;
  std::function<int32_t(const std::string& media)> IsEmptyProject;
  std::function<bool(bool bNew)> OpenProject;
  // Starts a program of the program folder with an argument vector and
  // waits for its end (the run window reports a program that cannot start).
  std::function<void(const std::string& program, const std::vector<std::string>& args)> RunAndWait;
  // Shows one of the shared dialogs modally: "frmAbout", "frmConfig",
  // "frmDevice", "frmChangeRes", "frmVolSetting" (answers true when its record button
  // closed it), "frmCompress", "frmUpload" (on the presentation), "frmYtUpload",
  // "frmSWF", "frmExportMp4", "frmWMV", "frmMp3", "frmExportQuorvel7".
  std::function<bool(const std::string& form)> ShowDialog;
  // The core and export libraries' answers about a media file: its
  // optimize level (-1: unreadable), its length in ms, its picture size.
  std::function<int32_t(const std::string& media)> GetOptimizeLevel;
  std::function<int64_t(const std::string& media)> GetLength;
  std::function<std::pair<int32_t, int32_t>(const std::string& media)> PictureSize;
  // The presentation's properties into the opened project, saved.
  std::function<void()> WriteAbstract;
  // True when a program of the program folder is installed; StartProgram
  // starts it with an argument vector and does not wait.
  std::function<bool(const std::string& program)> ProgramInstalled;
  std::function<void(const std::string& program, const std::vector<std::string>& args)> StartProgram;
  std::function<void(const std::string& page)> OpenPage;
  // Keeps display and system awake while connected.
  std::function<void(bool hold)> KeepAwake;
  // The record command's questions that must come before the full-screen
  // show: the project's upgrade, its drive and the capture size; false:
  // no show starts.
  std::function<bool()> BeforeShow;
  // The record command's curtain while the show starts (false: it goes).
  std::function<void(bool show)> Curtain;
};

class dsrImagePowerPoint;

// The add-in's commands: control id, command procedure.
struct CommandEntry {
  const char* id;
  const char* procedure;
  void (dsrImagePowerPoint::*run)();
};
// In the order the dispatcher compares them.
const std::vector<CommandEntry>& CommandTable();

class dsrImagePowerPoint {
 public:
  explicit dsrImagePowerPoint(Services services);

  void OnConnection(office::Application& application);
  void OnDisconnection();

  // A click on one of the add-in's items: the refusals, then the command.
  void NotesButton(const std::string& controlId);

  // The command bars as the host shows them (captions from the text table).
  office::CommandBars BuildCommandBars() const;

  // The record button's picture (a PNG file); empty: its caption shows.
  std::string recordPicture;

  // The add-in's state (Parts' names).
  office::Application* PptApplication = nullptr;
  int PptVersion = 0;
  bool UseRibbon = false;
  bool CommandBusy = false;
  // True while a slide show is being recorded; the slide-show recorder sets it.
  bool PptRecording = false;
  // What the record command leaves for the slide-show recorder.
  bool RecordRequested = false;
  bool RecordAborted = false;
  int StartSlideIndex = 0;
  bool SavedBeforeShow = true;

  // The command procedures (public for the tests' tables).
  void RecordShow();
  void EditProject();
  void AdvEditProject();
  void OpenConfigure();
  void OpenDeviceSettings();
  void ChangeResolution();
  void ShowHelp();
  void ShowAbout();
  void CompressProject();
  void UploadProject();
  void PreviewProject();
  void UploadToYouTube();
  void PublishToFlash();
  void PublishToMp4();
  void PublishToWmv();
  void PublishToMp3();
  void PublishToQuorvel7();

 private:
  struct Steps;
  // The common steps before a command's own work; false: the command ends.
  bool Prepare(const Steps& steps);
  // Step 8: the working folder goes, the busy flag is cleared.
  void CleanUp(bool busy);
  void DeleteProjectFolder();
  // A publishing command: the common steps, its own check, its dialog.
  void Publish(const char* form, bool (dsrImagePowerPoint::*allowed)());
  bool FlashEntriesFit();
  bool Mp4Fits();

  Services s_;
  bool connected_ = false;
};

// The single-file project of a presentation: its path up to its last "."
// followed by "qvm" (the same rule for every extension).
std::string ProjectKey(const std::string& fullName);

}  // namespace addin
