#pragma once
// The bar over a recorded fake of the core and hook libraries: every call
// the bar makes into them is one line in Calls(), so that a test reads the
// order of hot keys, device use and dialogs.  Devices are faked, the
// project opening and the media files are the real ones.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appbase/bindings/core_library.h"
#include "appbase/bindings/hook_library.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "editor/tests/editor_fixture.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/form.h"
#include "recorder/frmMainBar.h"
#include "recording/recorder_core.h"
#include "recording/recorder_state.h"
#include "shared/projects/editor_globals.h"
#include "shared/projects/frmNewProject.h"

namespace bartest {

struct FakeCore {
  static inline std::vector<std::string> calls;
  static inline int volumeScale = 5;
  static inline int emptyProject = 1;
  static inline int length = 0;
  static inline bool canvas = false, whiteboard = false;
  static void Log(std::string s) { calls.push_back(std::move(s)); }

  static int16_t EnableHotKey(int32_t on) {
    Log("hotkey " + std::to_string(on));
    return 1;
  }
  static int32_t CheckAVDevice(uint32_t, int32_t, int32_t, char* names) {
    names[0] = '\0';
    Log("check");
    return 1;
  }
  static int32_t CloseAVDevice() {
    Log("close");
    return 0;
  }
  static int32_t Reset() { return 1; }
  static int32_t GetVolumeScale() { return volumeScale; }
  static int32_t IsEmptyProject(const char*) { return emptyProject; }
  static int32_t GetLength(const char*) { return length; }
  static int32_t Zero() { return 0; }
  static int32_t CanvasEnabled() { return canvas ? 1 : 0; }
  static int32_t WhiteboardEnabled() { return whiteboard ? 1 : 0; }
  static int32_t CreateCanvas() { return Set("CreateCanvas", canvas, true); }
  static int32_t DeleteCanvas() { return Set("DeleteCanvas", canvas, false); }
  static int32_t CreateWhiteboard() { return Set("CreateWhiteboard", whiteboard, true); }
  static int32_t DeleteWhiteboard() { return Set("DeleteWhiteboard", whiteboard, false); }
  static int32_t SetPenAttr(int32_t, uint32_t) {
    Log("pen");
    return 1;
  }
  static int32_t Set(const char* what, bool& flag, bool on) {
    Log(what);
    flag = on;
    return 1;
  }
  static int32_t QueryAudio(char* buffer, int32_t size) {
    std::strncpy(buffer, "Fake microphone##AUDIO", static_cast<size_t>(size) - 1);
    return 1;
  }
  static int32_t QueryNone(char*, int32_t) { return 0; }
  static int32_t SetDevice(const char*) { return 1; }
};

class BarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editortest::PrivateUserFolders();
    editortest::ResetGlobals();
    modGlobal::AppIdentity = "Quorvel";
    modGlobal::CreatedProjectFile.clear();
    modGlobal::IsRecording = false;
    modGlobal::HideBarWhileRecording = false;
    modGlobal::IndicatorWhileRecording = false;
    plat::SettingsStore::Write("configure", "chkEnableHotKey", "1");
    plat::SettingsStore::Write("configure", "defaultProjectPath", dir_.path());
    FakeCore::calls.clear();
    FakeCore::volumeScale = 5;
    FakeCore::emptyProject = 1;
    FakeCore::length = 0;
    FakeCore::canvas = FakeCore::whiteboard = false;
    // One core table for the bar and the shared base: the real library for
    // the project files, fake devices, drawing and project answers, and no
    // recording (those entries stay null).
    rec_ = bindings::CoreLib();
    rec_.EncoderSetFilename = nullptr;
    rec_.SetCaptureArea = nullptr;
    rec_.SetCaptureFrameRate = nullptr;
    rec_.EncoderTransparent = nullptr;
    rec_.EnableDunwick = nullptr;
    rec_.SetVolumeMeter = nullptr;
    rec_.EncoderInitDevice = nullptr;
    rec_.EncoderQueryDevice = nullptr;
    rec_.EncoderStart = nullptr;
    rec_.EncoderStop = nullptr;
    rec_.EncoderCloseDevice = nullptr;
    rec_.EncoderState = nullptr;
    rec_.AddKeyFrame = nullptr;
    rec_.StartDraw = nullptr;
    rec_.EndDraw = nullptr;
    hook_.EnableHotKey = FakeCore::EnableHotKey;
    bindings::OverrideHookLib(&hook_);
    rec_.CheckAVDevice = FakeCore::CheckAVDevice;
    rec_.CloseAVDevice = FakeCore::CloseAVDevice;
    rec_.zqResetAVDevice = FakeCore::Reset;
    rec_.GetVolumeScale = FakeCore::GetVolumeScale;
    rec_.IsEmptyProject = FakeCore::IsEmptyProject;
    rec_.GetLength = FakeCore::GetLength;
    rec_.GetAudioVolume = FakeCore::Zero;
    rec_.CanvasEnabled = FakeCore::CanvasEnabled;
    rec_.WhiteboardEnabled = FakeCore::WhiteboardEnabled;
    rec_.CreateCanvas = FakeCore::CreateCanvas;
    rec_.DeleteCanvas = FakeCore::DeleteCanvas;
    rec_.CreateWhiteboard = FakeCore::CreateWhiteboard;
    rec_.DeleteWhiteboard = FakeCore::DeleteWhiteboard;
    rec_.SetPenAttr = FakeCore::SetPenAttr;
    rec_.zqQueryAudioDevice = FakeCore::QueryAudio;
    rec_.zqQueryVideoDevice = FakeCore::QueryNone;
    rec_.zqSetAudioDevice = FakeCore::SetDevice;
    rec_.zqSetVideoDevice = FakeCore::SetDevice;
    bindings::OverrideCoreLib(&rec_);
    ui::SetDialogScript([this](const ui::DialogRequest& r) { return Answer(r); });
    bar_ = std::make_unique<recorder::frmMainBar>(appbase::ProjectSession::Program());
  }
  void TearDown() override {
    if (bar_ && bar_->IsLoaded()) {
      onForm = [](ui::Form&) { return true; };
      answer = ui::vbNo;
      bar_->Unload();
    }
    bar_.reset();
    ui::SetDialogScript({});
    bindings::OverrideCoreLib(nullptr);
    bindings::OverrideHookLib(nullptr);
  }

  // Opens (or makes) the project at path and clears what the load called.
  void Open(const std::string& path) {
    frmNewProject start;
    start.openProj(path, false);
    ASSERT_TRUE(bar_->IsLoaded());
    FakeCore::calls.clear();
  }
  void WriteResXml(const std::string& sections) {
    program_.dir().Write("res.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><texts>" + sections + "</texts>");
    modLanguage::ResetLanguageFile();
  }

  // Dialogs: a message box is logged as "msg <text>" and answered with
  // `answer`; a modal form is logged as "form <name>" and handed to onForm,
  // which closes it unless it returns false (the form then runs on).
  ui::DialogAnswer Answer(const ui::DialogRequest& r) {
    switch (r.kind) {
      case ui::DialogKind::ModalForm:
        if (r.form) {
          const std::string name = r.form->Name();
          FakeCore::Log("form " + name);
          if (!onForm || onForm(*r.form)) {
            r.form->Unload();
            FakeCore::Log("end " + name);
          }
        }
        return {};
      case ui::DialogKind::SaveFile:
        FakeCore::Log("save dialog");
        return {ui::vbOK, savePath};
      case ui::DialogKind::MessageBox:
        FakeCore::Log("msg " + r.text);
        return {answer, ""};
      case ui::DialogKind::PopupMenu:
        FakeCore::Log(r.menu == &bar_->popMenu ? "popup popMenu" : "popup");
        return {};
      default:
        return {};
    }
  }

  testsupport::TempDir dir_;
  editortest::ProgramFolder program_;
  bindings::CoreLibrary rec_;
  bindings::HookLibrary hook_;
  std::unique_ptr<recorder::frmMainBar> bar_;
  std::function<bool(ui::Form&)> onForm;
  std::string savePath;
  int answer = ui::vbOK;
};

inline std::vector<std::string>& Calls() { return FakeCore::calls; }

// The calls made outside the modal forms: what the bar did around them.
inline std::vector<std::string> CallsAround() {
  std::vector<std::string> out;
  std::string open;
  for (const std::string& s : FakeCore::calls) {
    if (open.empty()) {
      out.push_back(s);
      if (s.rfind("form ", 0) == 0) open = s.substr(5);
    } else if (s == "end " + open) {
      out.push_back(s);
      open.clear();
    }
  }
  return out;
}

}  // namespace bartest
