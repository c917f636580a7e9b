// The bar's menu and toolbar commands over a recorded fake of the core and
// hook libraries: hot keys off and back around every modal dialog and child
// program, the device meter around the dialogs that borrow the device, and
// the editors and the previewer started with their arguments.
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "appbase/capture_monitor.h"
#include "appbase/frmSelectMonitor.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/display/fake_display.h"
#include "plat/ui/app.h"
#include "plat/ui/desktop_windows.h"
#include "recorder/bar_menu_tree.h"
#include "recorder/frmEditTitle.h"
#include "recorder/tests/bar_fixture.h"
#include "recording/area/frmAreaSetting.h"
#include "recording/options/frmDevice.h"
#include "recording/options/frmVolSetting.h"
#include "recording/project_checks.h"
#include "recording/recorder_state.h"
#include "tests/support/ui_pump.h"

namespace {

using bartest::Calls;
using Lines = std::vector<std::string>;
namespace pd = plat::display;

// A program that writes its arguments, one a line, to <its path>.args.
void FakeProgram(testsupport::TempDir& dir, const std::string& name) {
  const std::string path = dir.File(name);
  dir.Write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
  ::chmod(path.c_str(), 0755);
}

Lines ArgsOf(const std::string& program) {
  std::ifstream in(program + ".args");
  Lines out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class BarMenus : public bartest::BarTest {};

TEST_F(BarMenus, ModalDialogsRunBetweenHotKeysOffAndTheSetting) {
  struct Case {
    const char* command;
    std::function<void(recorder::frmMainBar&)> run;
    Lines calls;
  } cases[] = {
      {"about", [](auto& b) { b.mnuAbout_Click(); }, {"hotkey 0", "form frmAbout", "end frmAbout", "hotkey 0"}},
      {"options", [](auto& b) { b.mnuConfigure_Click(); },
       {"close", "hotkey 0", "form frmConfig", "end frmConfig", "hotkey 0", "check"}},
      {"device", [](auto& b) { b.mnuDevice_Click(); }, {"close", "hotkey 0", "form frmDevice", "end frmDevice", "hotkey 0", "check"}},
      {"resolution", [](auto& b) { b.mnuChangeRes_Click(); }, {"hotkey 0", "form frmChangeRes", "end frmChangeRes", "hotkey 0"}},
  };
  Open(dir_.File("lesson.qvm"));
  // The setting read afresh, not the state before the command.
  plat::SettingsStore::Write("configure", "chkEnableHotKey", "0");
  for (const Case& c : cases) {
    Calls().clear();
    c.run(*bar_);
    EXPECT_EQ(bartest::CallsAround(), c.calls) << c.command;
    EXPECT_TRUE(bar_->IsLoaded()) << c.command;
  }
}

TEST_F(BarMenus, ADeviceDialogThatFindsTheDeviceLockedClosesTheBar) {
  Open(dir_.File("lesson.qvm"));
  onForm = [](ui::Form& f) {
    if (f.Name() == "frmDevice") recorder::DeviceLockExit = true;
    return true;
  };
  for (const char* from : {"menu", "toolbar"}) {
    if (!bar_->IsLoaded()) {
      bar_ = std::make_unique<recorder::frmMainBar>(appbase::ProjectSession::Program());
      Open(dir_.File("lesson.qvm"));
    }
    Calls().clear();
    if (std::string(from) == "menu")
      bar_->mnuDevice_Click();
    else
      bar_->Toolbar1_ButtonClick("audio");
    EXPECT_FALSE(bar_->IsLoaded()) << from;
    // Hot keys back to the setting; the meter is not started again.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "hotkey 1"), 1) << from;
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "check"), 0) << from;
  }
}

TEST_F(BarMenus, TheDeviceButtonsOpenTheirDialogBelowTheButton) {
  Open(dir_.File("lesson.qvm"));
  bar_->move(200, 0);
  int mode = -1;
  QPoint at;
  onForm = [&](ui::Form& f) {
    if (auto* d = dynamic_cast<recorder::frmDevice*>(&f)) {
      mode = d->DialogMode;
      at = d->frameGeometry().topLeft();
    }
    return true;
  };
  for (const char* key : {"webcam", "audio"}) {
    bar_->Toolbar1_ButtonClick(key);
    QWidget* button = bar_->Toolbar1.widgetForAction(bar_->Toolbar1.Button(key));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(mode, std::string(key) == "webcam" ? 1 : 2);
    EXPECT_EQ(at, QPoint(200 + button->x(), bar_->height() + 10)) << key;
  }
}

TEST_F(BarMenus, TheEditorsGetTheMediaPathAsTheirOneArgument) {
  FakeProgram(program_.dir(), "zqeditor");
  const std::string media = dir_.File("my lessons/first \"lesson\".qvm");
  ::mkdir(dir_.File("my lessons").c_str(), 0755);
  Open(media);
  plat::SettingsStore::Write("configure", "chkEnableHotKey", "0");
  bool hiddenWhileRunning = false;
  onForm = [&](ui::Form& f) {
    hiddenWhileRunning = !bar_->isVisible();
    return f.Name() != "frmExecCmd";  // it ends when the program does
  };
  bar_->mnuEdit_Click();
  EXPECT_EQ(ArgsOf(program_.dir().File("zqeditor")), Lines{media});
  EXPECT_TRUE(hiddenWhileRunning);
  EXPECT_TRUE(bar_->isVisible());
  EXPECT_EQ(Calls().front(), "hotkey 0");
  EXPECT_EQ(Calls().back(), "hotkey 0") << "back to the setting";
  EXPECT_EQ(modGlobal::MediaFile, media);
}

TEST_F(BarMenus, AMissingEditorIsReportedAndTheBarComesBack) {
  Open(dir_.File("lesson.qvm"));
  onForm = [](ui::Form& f) { return f.Name() != "frmExecCmd"; };
  bar_->mnuAdvEdit_Click();
  const std::string program = plat::PathJoin(plat::ProgramFolder(), "zqAdvEditor");
  const Lines expected{"hotkey 0", "form frmExecCmd", "msg Execution failed because \"" + program + "\" does not exist!",
                       "hotkey 1"};
  Lines seen;
  for (const std::string& s : Calls())
    if (s.rfind("hotkey", 0) == 0 || s.rfind("form", 0) == 0 || s.rfind("msg", 0) == 0) seen.push_back(s);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(bar_->isVisible());
}

TEST_F(BarMenus, WebPreviewHandsThePageAndTheMediaToThePreviewerOrThePageToTheBrowser) {
  testsupport::TempDir bin;
  FakeProgram(bin, "xdg-open");
  const std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  ::setenv("PATH", (bin.path() + ":" + path).c_str(), 1);
  Open(dir_.File("lesson.qvm"));
  const std::string page = modGlobal::ProjectFolder + "/index.html";

  bar_->mnuPreview_Click();  // no previewer in the program folder
  for (int i = 0; i < 200 && ArgsOf(bin.File("xdg-open")).empty(); ++i) plat::Sleep(10);
  EXPECT_EQ(ArgsOf(bin.File("xdg-open")), Lines{page});

  FakeProgram(program_.dir(), "zqPreviewer");
  bar_->mnuPreview_Click();
  const std::string previewer = program_.dir().File("zqPreviewer");
  for (int i = 0; i < 200 && ArgsOf(previewer).empty(); ++i) plat::Sleep(10);
  EXPECT_EQ(ArgsOf(previewer), (Lines{page, modGlobal::MediaFile}));
  ::setenv("PATH", path.c_str(), 1);
  // No bracket: the hot keys are not touched.
  EXPECT_TRUE(Calls().empty());
}

// A previewer or browser that cannot be started or gives up at once: the
// bar tells the user, and where the page is.
TEST_F(BarMenus, WebPreviewThatCannotOpenThePageSaysSoAndWhereItIs) {
  testsupport::TempDir bin;
  bin.Write("xdg-open", "#!/bin/sh\nexit 4\n");
  ::chmod(bin.File("xdg-open").c_str(), 0755);
  const std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  ::setenv("PATH", (bin.path() + ":" + path).c_str(), 1);
  Open(dir_.File("lesson.qvm"));
  const std::string page = modGlobal::ProjectFolder + "/index.html";
  const std::string said = "msg The page could not be opened in a browser.\nThe page is at " + page;
  auto saidSo = [&] {
    for (int i = 0; i < 300 && std::count(Calls().begin(), Calls().end(), said) == 0; ++i) {
      QCoreApplication::processEvents();
      plat::Sleep(10);
    }
    return std::count(Calls().begin(), Calls().end(), said);
  };

  bar_->mnuPreview_Click();  // the browser, without a previewer
  EXPECT_EQ(saidSo(), 1) << (Calls().empty() ? "nothing said" : Calls().back());

  Calls().clear();
  program_.dir().Write("zqPreviewer", "#!/bin/sh\necho 'zqPreviewer: xdg-open ended with 4' >&2\nexit 1\n");
  ::chmod(program_.dir().File("zqPreviewer").c_str(), 0755);
  bar_->mnuPreview_Click();
  EXPECT_EQ(saidSo(), 1) << (Calls().empty() ? "nothing said" : Calls().back());
  ::setenv("PATH", path.c_str(), 1);
}

TEST_F(BarMenus, PenAndWhiteboardSwitchEachOtherOff) {
  Open(dir_.File("lesson.qvm"));
  bar_->Toolbar1_ButtonClick("whiteboard");
  EXPECT_TRUE(Calls().empty()) << "no whiteboard without a recording";
  modGlobal::IsRecording = true;
  bar_->Toolbar1_ButtonClick("whiteboard");
  bar_->Toolbar1_ButtonClick("pen");
  bar_->Toolbar1_ButtonClick("pen");
  EXPECT_EQ(Calls(), (Lines{"pen", "CreateWhiteboard", "DeleteWhiteboard", "pen", "CreateCanvas", "pen",
                            "DeleteCanvas"}));
  modGlobal::IsRecording = false;
}

TEST_F(BarMenus, ThePenMovesAHidingBarOutOfTheWayOnlyWhenItOpensTheCanvas) {
  Open(dir_.File("lesson.qvm"));
  modGlobal::IsRecording = true;
  modGlobal::HideBarWhileRecording = true;
  bar_->move(100, 0);
  bar_->Toolbar1_ButtonClick("pen");
  const int hidden = -bar_->height() - ui::TwipsToPixelsY(50);
  EXPECT_EQ(bar_->frameGeometry().y(), hidden);
  bar_->move(100, 0);
  bar_->Toolbar1_ButtonClick("pen");  // closes the canvas
  EXPECT_EQ(bar_->frameGeometry().y(), 0);
  modGlobal::IsRecording = false;
}

TEST_F(BarMenus, DeviceButtonPicturesFollowTheCameraAndTheVolume) {
  struct Case {
    std::string videoSize;
    int volume;
    int camImage, micImage;
  } cases[] = {{"", 5, 7, 9}, {"160x120", 0, 8, 10}, {"", -1, 7, 10}};  // -1 keeps the last picture
  Open(dir_.File("lesson.qvm"));
  for (const Case& c : cases) {
    modGlobal::CurrentProject().videoSize = c.videoSize;
    bartest::FakeCore::volumeScale = c.volume;
    bar_->UpdateDeviceButtons();
    EXPECT_EQ(bar_->Toolbar1.Button("webcam")->property("Image").toInt(), c.camImage);
    EXPECT_EQ(bar_->Toolbar1.Button("audio")->property("Image").toInt(), c.micImage);
  }
}

TEST_F(BarMenus, TheTaskbarButtonIsTheWindowManagersSkipTaskbarState) {
  Open(dir_.File("lesson.qvm"));
  ASSERT_EQ(bar_->windowType(), Qt::Tool);
  const auto kept = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  EXPECT_TRUE(ui::WantsSkipTaskbar(bar_.get()));
  bar_->ShowTaskbarButton();
  EXPECT_FALSE(ui::WantsSkipTaskbar(bar_.get()));
  EXPECT_EQ(bar_->windowType(), Qt::Window);
  EXPECT_EQ(bar_->windowFlags() & kept, kept);
  EXPECT_TRUE(bar_->isVisible());
  bar_->HideTaskbarButton();
  EXPECT_TRUE(ui::WantsSkipTaskbar(bar_.get()));
  EXPECT_EQ(bar_->windowType(), Qt::Tool);
  EXPECT_EQ(bar_->windowFlags() & kept, kept);
  EXPECT_TRUE(bar_->isVisible());
}

pd::FakeMonitor Monitor(pd::Rect rect, bool primary) {
  pd::FakeMonitor m;
  m.deviceName = primary ? "DISPLAY1" : "DISPLAY2";
  m.rect = rect;
  m.primary = primary;
  m.modes.push_back({rect.Width(), rect.Height(), 32, 60});
  m.current = {rect.Width(), rect.Height(), 32, 60};
  return m;
}

class AreaMenu : public bartest::BarTest {
 protected:
  void TearDown() override {
    if (AreaSettingForm().IsLoaded()) AreaSettingForm().Unload();
    BarTest::TearDown();
    pd::UseDisplay(nullptr);
  }
  void UseMonitors(std::vector<pd::FakeMonitor> monitors) {
    pd::UseDisplay(std::make_unique<pd::FakeDisplay>(std::move(monitors)));
  }
};

TEST_F(AreaMenu, TheAreaDialogIsCentredOnTheChosenMonitorAndTheBarHides) {
  UseMonitors({Monitor({0, 0, 1280, 1024}, true), Monitor({-1024, 0, 0, 768}, false)});
  Open(dir_.File("lesson.qvm"));
  struct Case {
    int chosen;  // -1: cancelled; 7: outside the table
    bool opens;
  } cases[] = {{1, true}, {-1, false}, {7, false}, {0, true}};
  for (const Case& c : cases) {
    Calls().clear();
    if (AreaSettingForm().IsLoaded()) AreaSettingForm().Unload();
    bar_->Show(false);
    // The chooser is modeless: answer it from the message loop.
    QTimer::singleShot(50, [&] {
      modGlobal::SelectedMonitorIndex = c.chosen < 0 ? 0 : c.chosen;
      modGlobal::DialogResult = c.chosen < 0 ? 0 : 1;
      SelectMonitorForm().Unload();
    });
    bar_->mnuAreaSetting_Click();
    EXPECT_EQ(AreaSettingForm().IsLoaded(), c.opens) << c.chosen;
    EXPECT_EQ(bar_->isVisible(), !c.opens) << c.chosen;
    EXPECT_TRUE(bar_->isEnabled());
    EXPECT_EQ(Calls().front(), "hotkey 0");
    const bool refused = std::count(Calls().begin(), Calls().end(), "msg Could not find selected monitor!") == 1;
    EXPECT_EQ(refused, c.chosen == 7);
    if (!c.opens) {
      EXPECT_EQ(Calls().back(), "hotkey 1") << c.chosen;
      continue;
    }
    const pd::Rect r = modGlobal::MonitorRects[static_cast<size_t>(c.chosen)];
    const QRect g = AreaSettingForm().frameGeometry();
    EXPECT_NEAR(g.center().x(), (r.left + r.right) / 2, 2) << c.chosen;
    EXPECT_NEAR(g.center().y(), (r.top + r.bottom) / 2, 2) << c.chosen;
    // Its unload gives the bar back.
    AreaSettingForm().Unload();
    EXPECT_TRUE(bar_->isVisible());
  }
}

TEST_F(AreaMenu, TheResolutionEntryShowsOnlyWhereAChangeCanHelp) {
  struct Case {
    std::vector<std::pair<int, int>> modes;  // the first is the current mode
    int monitors;
    bool shown;
  } cases[] = {
      {{{1280, 720}}, 1, false},                // already the largest and the recommended mode
      {{{1920, 1080}, {1280, 720}}, 1, true},   // a smaller recommended mode exists
      {{{1280, 720}, {1920, 1080}}, 1, true},   // not at the largest
      {{{1920, 1080}, {1280, 720}}, 2, false},  // several monitors
  };
  for (const Case& c : cases) {
    std::vector<pd::FakeMonitor> monitors;
    for (int i = 0; i < c.monitors; ++i) {
      const int w = c.modes[0].first, h = c.modes[0].second;
      pd::FakeMonitor m = Monitor({i * w, 0, (i + 1) * w, h}, i == 0);
      m.modes.clear();
      for (auto [mw, mh] : c.modes) m.modes.push_back({mw, mh, 32, 60});
      m.current = m.modes.front();
      monitors.push_back(m);
    }
    UseMonitors(monitors);
    if (bar_->IsLoaded()) {
      answer = ui::vbNo;
      bar_->Unload();
    }
    bar_ = std::make_unique<recorder::frmMainBar>(appbase::ProjectSession::Program());
    Open(dir_.File("lesson.qvm"));
    EXPECT_EQ(bar_->Menus().mnuChangeRes.Visible(), c.shown) << c.modes[0].first << " " << c.monitors;
  }
}

TEST_F(AreaMenu, WithOneMonitorTheDialogOpensAtOnceAlsoFromTheSelectionButton) {
  UseMonitors({Monitor({0, 0, 1280, 1024}, true)});
  Open(dir_.File("lesson.qvm"));
  bar_->Toolbar1_ButtonClick("selection");
  EXPECT_TRUE(AreaSettingForm().IsLoaded());
  EXPECT_FALSE(bar_->isVisible());
  EXPECT_EQ(Calls(), std::vector<std::string>{"hotkey 0"}) << "the dialog puts them back when it closes";
}

TEST_F(BarMenus, TheDropdownButtonShowsTheBarsMenuAndTheDriveCheckRefusesANetworkFolder) {
  Open(dir_.File("lesson.qvm"));
  bar_->Toolbar1_ButtonClick("dropdown");
  EXPECT_EQ(Calls(), std::vector<std::string>{"popup popMenu"});
  WriteResXml("<section name=\"frmMainBar\"><t name=\"msgDriveType\">%s is not a fixed disk.</t>"
              "<t name=\"msgDriveTypeMove\"> Move it.</t></section>");
  Calls().clear();
  EXPECT_FALSE(modGlobal::CheckProjectDrive("//server/share/lessons"));
  EXPECT_EQ(Calls(), std::vector<std::string>{"msg //server/share/lessons is not a fixed disk. Move it."});
  EXPECT_TRUE(modGlobal::CheckProjectDrive(dir_.path()));
}

}  // namespace

// The bar's own modal windows close with Escape as their Cancel (or their
// close button, where they have none) does.
TEST_F(BarMenus, EscapeClosesTheDialogsTheBarOpens) {
  Open(dir_.File("lesson.qvm"));
  modGlobal::CurrentProject().AddIndex("index 1", "0", "", "", "", "", false, 0);
  struct Row {
    const char* form;
    std::function<void(recorder::frmMainBar&)> open;
  };
  const Row rows[] = {
      {"frmDevice", [](recorder::frmMainBar& b) { b.mnuDevice_Click(); }},
      {"frmDevice", [](recorder::frmMainBar& b) { b.Toolbar1_ButtonClick("audio"); }},
      {"frmEditTitle", [](recorder::frmMainBar&) { recorder::ShowEditTitle(appbase::ProjectSession::Program()); }},
      {"frmAbout", [](recorder::frmMainBar& b) { b.mnuAbout_Click(); }},
      {"frmConfig", [](recorder::frmMainBar& b) { b.mnuConfigure_Click(); }},
      {"frmVolSetting",
       [](recorder::frmMainBar&) {
         modGlobal::VolumeDialogResult = 2;
         recorder::frmVolSetting f;
         f.Show(true);
         EXPECT_EQ(modGlobal::VolumeDialogResult, 2) << "Escape started the recording";
       }},
  };
  for (const Row& r : rows) {
    bool shown = false, closed = false;
    onForm = [&](ui::Form& f) {
      if (f.Name() != r.form) return true;
      shown = true;
      // A dialog greyed while it checks its devices takes keys once it is done.
      testsupport::PumpUntil([&] { return f.isEnabled(); }, 10000);
      QWidget* target = QApplication::focusWidget();
      if (!target || target->window() != &f) target = &f;
      QTest::keyClick(target, Qt::Key_Escape);
      closed = !f.IsLoaded();
      return !closed;
    };
    r.open(*bar_);
    EXPECT_TRUE(shown) << r.form;
    EXPECT_TRUE(closed) << r.form << " stays after Escape";
    EXPECT_TRUE(bar_->IsLoaded()) << r.form;
  }
}
