#include "addin/dsrImagePowerPoint.h"

#include <unistd.h>

#include "appbase/capture_monitor.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_helpers.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"

namespace addin {
namespace {

constexpr const char* kTokens = "tokens\\PowerPoint";
constexpr const char* kRecorderTokens = "tokens\\Brivanta";

void Tell(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly); }

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// Runs one step of the connection; a failing step is skipped.
template <typename F>
void Try(F&& f) {
  try {
    f();
  } catch (const office::Error&) {
  }
}

}  // namespace

const std::vector<CommandEntry>& CommandTable() {
  using A = dsrImagePowerPoint;
  static const std::vector<CommandEntry> table{
      {"rec", "RecordShow", &A::RecordShow},
      {"mnuEdit", "EditProject", &A::EditProject},
      {"mnuUpload", "UploadProject", &A::UploadProject},
      {"mnuCompress", "CompressProject", &A::CompressProject},
      {"mnuPreview", "PreviewProject", &A::PreviewProject},
      {"mnuConfigure", "OpenConfigure", &A::OpenConfigure},
      {"mnuAudio", "PublishToMp3", &A::PublishToMp3},
      {"mnuQuorvel7", "PublishToQuorvel7", &A::PublishToQuorvel7},
      {"mnuflash", "PublishToFlash", &A::PublishToFlash},
      {"mnuWMV", "PublishToWmv", &A::PublishToWmv},
      {"mnuMP4", "PublishToMp4", &A::PublishToMp4},
      {"mnuAdvEdit", "AdvEditProject", &A::AdvEditProject},
      {"mnuChangeRes", "ChangeResolution", &A::ChangeResolution},
      {"mnuDevice", "OpenDeviceSettings", &A::OpenDeviceSettings},
      {"mnuYtUpload", "UploadToYouTube", &A::UploadToYouTube},
      {"mnuHelp", "ShowHelp", &A::ShowHelp},
      {"mnuAbout", "ShowAbout", &A::ShowAbout},
  };
  return table;
}

std::string ProjectKey(const std::string& fullName) {
  const size_t slash = fullName.rfind('/');
  const size_t dot = fullName.rfind('.');
  // A dot of a folder's name is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fullName + ".qvm";
  return fullName.substr(0, dot + 1) + "qvm";
}

dsrImagePowerPoint::dsrImagePowerPoint(Services services) : s_(std::move(services)) {}

void dsrImagePowerPoint::OnConnection(office::Application& application) {
  ui::SetProgramTitle(std::string(modLanguage::kProductName) + " for Impress");
  modGlobal::HostMode = "PPT";
  PptApplication = &application;
  CommandBusy = false;
  UseRibbon = false;
  modGlobal::CaptureMonitor = 0;
  modGlobal::GetMonitorResolutions(0);
  Try([&] { PptVersion = office::MajorVersion(application.Version()); });
  // Impress has no ribbon: below 12 the command bars are the road; a
  // version of 12 or more gets them as well, for want of any other.
  Try([&] { application.InstallCommandBars(BuildCommandBars()); });
  // A recording left marked by an add-in that died is no recording.
  Try([&] {
    if (application.PresentationCount() == 0 && plat::SettingsStore::Read(kTokens, "recording", "0") == "1") {
      plat::SettingsStore::Write(kTokens, "recording", "0");
      plat::SettingsStore::Write(kTokens, "project", "");
    }
  });
  if (s_.KeepAwake) s_.KeepAwake(true);
  connected_ = true;
}

void dsrImagePowerPoint::OnDisconnection() {
  if (connected_ && modGlobal::HostMode == "PPT") {
    // No recording outlives the add-in: its heartbeat goes with it.
    if (plat::SettingsStore::Read(kTokens, "recording", "0") == "1" || PptRecording) {
      plat::SettingsStore::Write(kTokens, "recording", "0");
      plat::SettingsStore::Write(kTokens, "touchtime", "0");
      plat::SettingsStore::Write(kTokens, "project", "");
    }
    PptRecording = false;
    if (::chdir(plat::TempFolder().c_str()) != 0) {
      // The folder of the last command stays current: nothing depends on it.
    }
    if (PptApplication) Try([&] { PptApplication->RemoveCommandBars(); });
  }
  if (s_.KeepAwake) s_.KeepAwake(false);
  connected_ = false;
  PptApplication = nullptr;
}

office::CommandBars dsrImagePowerPoint::BuildCommandBars() const {
  auto caption = [](const char* key, const char* def) { return modLanguage::GetLangText("frmMainBar", key, def); };
  auto button = [&](const char* id, const char* def, bool group = false) {
    office::CommandBarItem item;
    item.command = id;
    item.caption = caption(id, def);
    item.beginGroup = group;
    return item;
  };
  auto popup = [&](const char* key, const char* def, std::vector<office::CommandBarItem> children) {
    office::CommandBarItem item;
    item.command = key;
    item.caption = caption(key, def);
    item.tag = item.caption;
    item.children = std::move(children);
    return item;
  };
  const std::string product = modLanguage::kProductName;

  office::CommandBars bars;
  bars.toolbarTitle = product;
  office::CommandBarItem rec;
  rec.command = "rec";
  rec.caption = product + " Record";
  rec.tag = rec.caption;
  rec.picture = recordPicture;
  bars.toolbar.push_back(rec);

  // Impress has no ribbon: its Flash and Windows Media entries follow the
  // older menu's in the Publish submenu.
  bars.menu.command = "menu";
  bars.menu.caption = product;
  bars.menu.tag = product;
  bars.menu.children = {
      button("mnuEdit", "Edit Presentation"),
      button("mnuUpload", "Upload"),
      button("mnuCompress", "Compress"),
      button("mnuPreview", "Preview"),
      button("mnuConfigure", "Configure"),
      popup("mnuPublish", "Publish",
            {button("mnuMP4", "MP4 format"), button("mnuAudio", "MP3 Audio"), button("mnuQuorvel7", "Quorvel 7"),
             button("mnuflash", "Flash"), button("mnuWMV", "Windows Media")}),
      popup("mnuAdvanced", "Advanced",
            {button("mnuAdvEdit", "Advanced Edit"), button("mnuChangeRes", "Change Resolution", true),
             button("mnuDevice", "Device"), button("mnuYtUpload", "YouTube Upload", true)}),
      button("mnuHelp", "Help", true),
      button("mnuAbout", ("About " + product).c_str()),
  };
  return bars;
}

void dsrImagePowerPoint::NotesButton(const std::string& controlId) {
  // Every command is refused while a slide show is being recorded.
  if (plat::SettingsStore::Read(kTokens, "recording", "0") == "1" && modGlobal::IsAppRunning("PowerPoint")) {
    Tell(Replaced(modLanguage::GetLangText("frmPPT", "msgRecording"), "%s", "Impress"));
    return;
  }
  if (!PptApplication) return;
  std::string key;
  try {
    key = ProjectKey(PptApplication->FullName());
  } catch (const office::Error&) {
    return;  // no active presentation: no command runs
  }
  const bool recorderRunning = modGlobal::IsAppRunning("Brivanta");
  if (recorderRunning && plat::SettingsStore::Read(kRecorderTokens, "project") == key) {
    Tell(modLanguage::GetLangText("frmPPT", "msgProjectIsOpen"));
    return;
  }
  if (recorderRunning && plat::SettingsStore::Read(kRecorderTokens, "recording", "0") == "1" &&
      (controlId == "mnuDevice" || controlId == "mnuConfigure")) {
    Tell(Replaced(modLanguage::GetLangText("frmPPT", "msgRecording"), "%s", modLanguage::kProductName));
    return;
  }
  for (const CommandEntry& entry : CommandTable()) {
    if (controlId == entry.id) {
      (this->*entry.run)();
      return;
    }
  }
  // A stray id runs nothing.
}

}  // namespace addin
