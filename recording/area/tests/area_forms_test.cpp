// The region frame, the area dialog and the resolution dialog on Qt's
// offscreen platform over a fake display.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include <cstdlib>

#include "appbase/capture_monitor.h"
#include "appbase/display_modes.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_session.h"
#include "media_builder.h"
#include "plat/base/paths.h"
#include "plat/display/fake_display.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recording/area/area_state.h"
#include "recording/area/frmAreaSetting.h"
#include "recording/area/frmChangeRes.h"
#include "recording/area/frmRecRgn.h"
#include "recording/area/frmWndRgn.h"
#include "recording/area/resolution_guard.h"
#include "tests/support/temp_dir.h"

namespace {

namespace pd = plat::display;

pd::FakeMonitor Monitor(pd::Rect rect, std::vector<std::pair<int, int>> sizes, bool primary) {
  pd::FakeMonitor m;
  m.deviceName = primary ? "DISPLAY1" : "DISPLAY2";
  m.rect = rect;
  m.primary = primary;
  for (auto [w, h] : sizes) m.modes.push_back({w, h, 32, 60});
  m.current = {rect.Width(), rect.Height(), 32, 60};
  return m;
}

const char* kResXml = R"(<?xml version="1.0" encoding="UTF-8"?><texts>
<section name="frmChangeRes"><t name="optMaxRes">%s max</t><t name="optRcmdRes">%s recommended</t>
  <t name="optCurrRes">%s current</t><t name="lLowRes">Figure 2 at %s</t><t name="lSetRes">Resolution:</t></section>
<section name="frmAreaSetting"><t name="lUseOriSize">Original size</t><t name="msgOriSizeTooBig">Too big: %s</t></section>
</texts>)";

class AreaForms : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    ui::EnsureApplication();
    program_.Write("res.xml", kResXml);
    plat::OverrideProgramFolder(program_.path());
    modLanguage::ResetLanguageFile();
    modGlobal::MediaFile.clear();
    modGlobal::CaptureMode = 0;
    modGlobal::ResolutionChanged = false;
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::MessageBox) messages_.push_back(r.text);
      return ui::DialogAnswer{ui::vbOK, ""};
    });
  }
  void TearDown() override {
    if (AreaSettingForm().IsLoaded()) AreaSettingForm().Unload();
    if (RecRgnForm().IsLoaded()) RecRgnForm().Unload();
    ui::SetDialogScript({});
    pd::UseDisplay(nullptr);
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
  }
  pd::FakeDisplay& Use(std::vector<pd::FakeMonitor> monitors) {
    auto d = std::make_unique<pd::FakeDisplay>(std::move(monitors));
    pd::FakeDisplay& ref = *d;
    pd::UseDisplay(std::move(d));
    modGlobal::CaptureMonitor = modGlobal::MonitorFromPoint(0, 0);
    return ref;
  }
  // Opens the area dialog and runs its start-up step.
  frmAreaSetting& OpenDialog() {
    frmAreaSetting& f = AreaSettingForm();
    f.Show();
    QTest::qWait(150);
    return f;
  }
  static void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(w, &e);
  }

  testsupport::TempDir config_, program_;
  std::vector<std::string> messages_;
};

TEST_F(AreaForms, RegionFrameStoresItsRegionAndBringsItBack) {
  Use({Monitor({1920, 0, 3286, 768}, {{1366, 768}}, false), Monitor({0, 0, 1920, 1080}, {{1920, 1080}}, true)});
  modGlobal::CaptureMonitor = modGlobal::MonitorFromPoint(2000, 10);  // the second monitor, not at the origin
  frmRecRgn& rgn = RecRgnForm();
  rgn.Load();
  EXPECT_TRUE(modGlobal::RegionFrameLoaded);
  // Nothing stored: 640 x 360 centred, the ring 3 pixels outside it.
  EXPECT_EQ(rgn.RecWidth(), 640);
  EXPECT_EQ(rgn.RecHeight(), 360);
  EXPECT_EQ(rgn.RecLeft(), 1920 + 363);
  EXPECT_EQ(rgn.FrameRect().left, 360);
  EXPECT_EQ(rgn.geometry(), QRect(1920, 0, 1369, 771));

  ASSERT_TRUE(rgn.SetWndRect(0, 0, 1023, 700));
  EXPECT_EQ(rgn.RecWidth(), 1020);
  EXPECT_EQ(rgn.RecRight(), 1920 + 1019);
  EXPECT_FALSE(rgn.SetWndRect(10, 10, 210, 110));
  EXPECT_EQ(rgn.RecWidth(), 1020);
  EXPECT_EQ(modGlobal::RecRegion.RecWidth, 1020);

  // Reading back and moving there changes nothing; past the edge is clamped once with a message.
  EXPECT_TRUE(rgn.SetRecCoord(rgn.RecLeft(), rgn.RecTop()));
  EXPECT_TRUE(messages_.empty());
  rgn.SetRecCoord(1900, 0);
  EXPECT_EQ(rgn.RecLeft(), 1920);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "The entered value is out of scope of screen area.");

  rgn.SetRecCoord(2000, 40);
  rgn.SetRecSize(801, 603, false);
  EXPECT_EQ(rgn.RecWidth(), 800);
  EXPECT_EQ(rgn.RecHeight(), 600);
  ASSERT_TRUE(rgn.Unload());
  EXPECT_FALSE(modGlobal::RegionFrameLoaded);
  EXPECT_EQ(plat::SettingsStore::Read("configure", "recWidth"), "800");
  EXPECT_EQ(plat::SettingsStore::Read("configure", "recLeft"), "2000");
  rgn.Load();
  EXPECT_EQ(rgn.RecLeft(), 2000);
  EXPECT_EQ(rgn.RecTop(), 40);
  EXPECT_EQ(rgn.RecWidth(), 800);
  EXPECT_EQ(rgn.RecHeight(), 600);
}

TEST_F(AreaForms, RegionFrameLockedShowsOnlyTheRing) {
  Use({Monitor({0, 0, 1920, 1080}, {{1920, 1080}}, true)});
  frmRecRgn& rgn = RecRgnForm();
  rgn.Load();
  rgn.SetWndRect(100, 100, 740, 460);
  const QPoint moveButton(104, 104), inside(300, 300), ring(98, 300);
  EXPECT_TRUE(rgn.mask().contains(moveButton));
  EXPECT_FALSE(rgn.mask().contains(inside));
  rgn.EnterRecMode();
  EXPECT_FALSE(rgn.mask().contains(moveButton));
  EXPECT_TRUE(rgn.mask().contains(ring));
  EXPECT_FALSE(rgn.picExit->isVisibleTo(&rgn));
  // A press on a handle does not start a drag while locked.
  rgn.HandleDown(5, {839, 300});
  rgn.HandleMove(5, {939, 300});
  EXPECT_EQ(rgn.RecWidth(), 640);
  rgn.HandleUp();
  rgn.LeaveRecMode();
  rgn.HandleDown(5, {839, 300});
  rgn.HandleMove(5, {846, 300});
  rgn.HandleUp();
  EXPECT_EQ(rgn.RecWidth(), 644);
}

TEST_F(AreaForms, DialogFromFullScreenCancelsBackAndOkStores) {
  Use({Monitor({0, 0, 1920, 1080}, {{1920, 1080}}, true)});
  frmAreaSetting& dlg = OpenDialog();
  EXPECT_TRUE(modGlobal::AreaDialogOpen);
  EXPECT_EQ(modGlobal::CaptureMode, 1) << "opens in region mode";
  EXPECT_TRUE(dlg.optRegion.Value());
  EXPECT_TRUE(RecRgnForm().isVisible());
  EXPECT_FALSE(dlg.lUseOriSize.isEnabled()) << "no recording known";
  EXPECT_EQ(dlg.txtWidth.Text(), std::to_string(RecRgnForm().RecWidth()));
  RecRgnForm().SetRecSize(800, 600, false);
  EXPECT_EQ(dlg.txtWidth.Text(), "800");
  dlg.cmdCancel.click();
  EXPECT_FALSE(modGlobal::AreaDialogOpen);
  EXPECT_EQ(modGlobal::CaptureMode, 0);
  EXPECT_FALSE(RecRgnForm().isVisible());
  EXPECT_EQ(RecRgnForm().RecWidth(), 640) << "size put back";

  OpenDialog();
  RecRgnForm().SetRecSize(800, 600, false);
  dlg.cmdOK.click();
  EXPECT_EQ(modGlobal::CaptureMode, 1);
  EXPECT_EQ(plat::SettingsStore::Read("configure", "recWidth"), "800");
  EXPECT_EQ(plat::SettingsStore::Read("configure", "recHeight"), "600");
}

// The program's media holds a recording of another size: the size offered
// is that of the recording of the session the dialog was opened over.
TEST_F(AreaForms, TheOriginalSizeOfferedIsTheSessionsRecording) {
  Use({Monitor({0, 0, 1920, 1080}, {{1920, 1080}}, true)});
  testsupport::TempDir own, theirs;
  zqtest::MediaBuilder ownRec(1024, 768), theirRec(800, 600);
  ownRec.KeyFrame(0);
  theirRec.KeyFrame(0).KeyFrame(1000);
  modGlobal::ProjectFolder = own.path();
  modGlobal::MediaFile = own.File("media.zq");
  ASSERT_TRUE(ownRec.WriteTo(modGlobal::MediaFile));
  const std::string folder = theirs.path(), media = theirs.File("media.zq"), name = "project.zqp";
  ASSERT_TRUE(theirRec.WriteTo(media));
  CProjectFile project;
  // Made again over the program's session at the end: this one's values go.
  struct Restore {
    ~Restore() {
      if (AreaSettingForm().IsLoaded()) AreaSettingForm().Unload();
      AreaSettingForm(appbase::ProjectSession::Program());
      modGlobal::ProjectFolder.clear();
    }
  } restore;

  frmAreaSetting& dlg = AreaSettingForm(appbase::ProjectSession(folder, media, folder, name, project));
  dlg.Show();
  QTest::qWait(150);
  EXPECT_TRUE(dlg.lUseOriSize.isEnabled());
  EXPECT_EQ(dlg.lUseOriSize.Caption(), "Original size (800x600)");
  EXPECT_EQ(std::pair(dlg.LastRecWidth(), dlg.LastRecHeight()), std::pair(800, 600));
  dlg.lUseOriSize.OnClick();
  EXPECT_EQ(RecRgnForm().RecWidth(), 800);
  EXPECT_EQ(RecRgnForm().RecHeight(), 600);
  dlg.cmdCancel.click();
}

TEST_F(AreaForms, TypedValuesAndArrowKeys) {
  Use({Monitor({0, 0, 1920, 1080}, {{1920, 1080}}, true)});
  modGlobal::CaptureMode = 1;
  frmAreaSetting& dlg = OpenDialog();
  frmRecRgn& rgn = RecRgnForm();

  dlg.txtWidth.SetText("643");
  EXPECT_TRUE(dlg.lTip.isVisibleTo(&dlg));
  Key(&dlg.txtWidth, Qt::Key_Return);
  EXPECT_EQ(dlg.txtWidth.Text(), "640");
  EXPECT_EQ(rgn.RecWidth(), 640);
  EXPECT_FALSE(dlg.lTip.isVisibleTo(&dlg));

  dlg.txtWidth.SetText("1000");
  dlg.txtLeft.SetText("");
  Key(&dlg.txtWidth, Qt::Key_Return);
  EXPECT_EQ(rgn.RecWidth(), 640) << "an empty box applies nothing";
  EXPECT_EQ(dlg.txtLeft.Text(), std::to_string(rgn.RecLeft()));
  EXPECT_EQ(dlg.txtWidth.Text(), "640");

  Key(&dlg.txtWidth, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(rgn.RecWidth(), 652);
  Key(&dlg.txtWidth, Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(rgn.RecWidth(), 656);
  // The arrows start from the frame's value, not the box's text.
  const int32_t x = rgn.RecLeft();
  dlg.txtLeft.SetText("700");
  Key(&dlg.txtLeft, Qt::Key_Up);
  EXPECT_EQ(rgn.RecLeft(), x + 1);
  EXPECT_EQ(dlg.txtLeft.Text(), std::to_string(x + 1));
  Key(&dlg.txtLeft, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(rgn.RecLeft(), x - 9);

  // With no recorded size the link starts disabled; back in region mode it is
  // enabled and asks for 0 x 0, which the frame raises to its minimum.
  EXPECT_FALSE(dlg.lUseOriSize.isEnabled());
  dlg.optFullScreen.SetValue(true);
  dlg.optRegion.SetValue(true);
  ASSERT_TRUE(dlg.lUseOriSize.isEnabled());
  dlg.lUseOriSize.OnClick();
  EXPECT_EQ(rgn.RecWidth(), 240);
  EXPECT_EQ(rgn.RecHeight(), 180);
  EXPECT_EQ(dlg.txtWidth.Text(), "240");

  // Window mode without a pick: OK keeps the dialog open with a message.
  dlg.optWindow.SetValue(true);
  EXPECT_EQ(modGlobal::CaptureMode, 2);
  EXPECT_FALSE(rgn.isVisible());
  EXPECT_FALSE(dlg.txtWidth.isEnabled());
  EXPECT_TRUE(rgn.Locked());
  dlg.cmdOK.click();
  EXPECT_TRUE(dlg.IsLoaded());
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(), "Please click the window you want to record!");
  // Closed otherwise than by OK or Cancel: back to region mode, unlocked.
  dlg.Unload(ui::UnloadMode::FormControlMenu);
  EXPECT_EQ(modGlobal::CaptureMode, 1);
  EXPECT_FALSE(rgn.Locked());
  EXPECT_TRUE(rgn.isVisible());
}

TEST_F(AreaForms, CloseButtonLeavesRegionMode) {
  Use({Monitor({0, 0, 1920, 1080}, {{1920, 1080}}, true)});
  frmAreaSetting& dlg = OpenDialog();
  RecRgnForm().ExitClick();
  EXPECT_TRUE(dlg.optFullScreen.Value());
  EXPECT_EQ(modGlobal::CaptureMode, 0);
  EXPECT_FALSE(RecRgnForm().isVisible());
  EXPECT_FALSE(dlg.txtWidth.isEnabled());
  dlg.cmdOK.click();
  modGlobal::CaptureMode = 1;
  RecRgnForm().Show();
  RecRgnForm().ExitClick();  // without the dialog
  EXPECT_EQ(modGlobal::CaptureMode, 0);
  EXPECT_FALSE(RecRgnForm().isVisible());
}

struct ResCase {
  const char* name;
  std::pair<int, int> start;
  bool currShown;
  const char* selected;
};

TEST_F(AreaForms, ResolutionDialogOptions) {
  const ResCase cases[] = {
      {"at the largest mode", {1920, 1080}, false, "optMaxRes"},
      {"at the recommended mode", {1366, 768}, false, "optRcmdRes"},
      {"at a third mode", {1024, 768}, true, "optCurrRes"},
  };
  for (const ResCase& c : cases) {
    pd::FakeDisplay& d =
        Use({Monitor({0, 0, c.start.first, c.start.second}, {{1920, 1080}, {1366, 768}, {1024, 768}}, true)});
    modGlobal::MaxModeWidth = 1920, modGlobal::MaxModeHeight = 1080;
    modGlobal::RecommendedWidth = 1366, modGlobal::RecommendedHeight = 768;
    modGlobal::ResolutionChanged = false;
    frmChangeRes& f = ChangeResForm();
    f.Load();
    EXPECT_EQ(f.optCurrRes.isVisibleTo(&f), c.currShown) << c.name;
    for (ui::OptionButton* o : {&f.optMaxRes, &f.optRcmdRes, &f.optCurrRes})
      EXPECT_EQ(o->isChecked(), o->objectName().toStdString() == c.selected) << c.name << " " << o->objectName().toStdString();
    EXPECT_EQ(modGlobal::GetMonitorWidth(modGlobal::CaptureMonitor, 0), c.start.first) << "loading changes nothing";
    EXPECT_EQ(f.optMaxRes.Caption(), "1920x1080 max");
    (void)d;
    f.Unload();
    EXPECT_EQ(modGlobal::ResolutionChanged, !c.currShown) << c.name;
  }
}

TEST_F(AreaForms, ResolutionChangeIsUndoneLater) {
  Use({Monitor({0, 0, 1024, 768}, {{1920, 1080}, {1366, 768}, {1024, 768}}, true)});
  modGlobal::MaxModeWidth = 1920, modGlobal::MaxModeHeight = 1080;
  modGlobal::RecommendedWidth = 1366, modGlobal::RecommendedHeight = 768;
  frmChangeRes& f = ChangeResForm();
  f.Load();
  f.optMaxRes.click();
  EXPECT_EQ(modGlobal::GetMonitorWidth(0, 0), 1920);
  f.optRcmdRes.click();
  EXPECT_EQ(modGlobal::GetMonitorWidth(0, 0), 1366);
  EXPECT_TRUE(f.lStretchTip.isVisibleTo(&f)) << "1366x768 is not exactly the aspect of 1920x1080";
  f.optCurrRes.click();
  EXPECT_EQ(modGlobal::GetMonitorWidth(0, 0), 1024) << "back to the start mode";
  EXPECT_FALSE(f.lStretchTip.isVisibleTo(&f));
  f.optMaxRes.click();
  f.Unload();
  EXPECT_TRUE(modGlobal::ResolutionChanged);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(area::ChangedResolution(w, h)) << "the mark survives a crash";
  EXPECT_EQ(w, 1024);
  EXPECT_TRUE(area::RestoreChangedResolution());
  EXPECT_EQ(modGlobal::GetMonitorWidth(0, 0), 1024);
  EXPECT_EQ(modGlobal::GetMonitorHeight(0, 0), 768);
  EXPECT_FALSE(area::ChangedResolution(w, h));

  // A refused mode is reported.
  modGlobal::MaxModeWidth = 2560, modGlobal::MaxModeHeight = 1440;
  f.Load();
  messages_.clear();
  f.optMaxRes.click();
  EXPECT_EQ(modGlobal::GetMonitorWidth(0, 0), 1024);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("2560x1440"), std::string::npos);
  f.Unload();
  // A stored mark that is not a mode is dropped, not set.
  plat::SettingsStore::Write("configure", "resChangedFrom", "99999999x-1");
  EXPECT_FALSE(area::ChangedResolution(w, h));
}

TEST_F(AreaForms, ResolutionDialogPicturesByLanguageFile) {
  Use({Monitor({0, 0, 1920, 1080}, {{1920, 1080}}, true)});
  struct Case {
    const char* file;  // nullptr: no file
    const char* hi;
  } cases[] = {{nullptr, "HI_EN"}, {"  chs \nen\n", "HI_CN"}, {"cht", "HI_TW"}, {"", "HI_EN"}, {"de\n", "HI_EN"}};
  for (const Case& c : cases) {
    std::remove(program_.File("help/lang.txt").c_str());
    if (c.file) {
      std::system(("mkdir -p '" + program_.File("help") + "'").c_str());
      program_.Write("help/lang.txt", c.file);
    }
    frmChangeRes& f = ChangeResForm();
    f.Load();
    EXPECT_EQ(f.HighPictureKey(), c.hi) << (c.file ? c.file : "(none)");
    EXPECT_FALSE(f.picHighRes.Picture().isNull());
    f.Unload();
  }
}

}  // namespace

namespace {

// A display whose modes give no recommended size (every mode above
// 1366x768) or none at all: no "0x0" choice is offered.
TEST_F(AreaForms, ResolutionsTheDisplayDidNotReportAreNotOffered) {
  struct Case {
    const char* name;
    std::pair<int, int> max, rcmd;
    std::vector<std::string> offered;
    const char* selected;
  } cases[] = {
      {"no recommended size", {1920, 1080}, {0, 0}, {"1920x1080 max", "1024x768 current"}, "optCurrRes"},
      {"no modes at all", {0, 0}, {0, 0}, {"1024x768 current"}, "optCurrRes"},
      {"both known", {1920, 1080}, {1366, 768}, {"1920x1080 max", "1366x768 recommended", "1024x768 current"},
       "optCurrRes"},
  };
  for (const Case& c : cases) {
    Use({Monitor({0, 0, 1024, 768}, {{1920, 1080}, {1024, 768}}, true)});
    modGlobal::MaxModeWidth = c.max.first, modGlobal::MaxModeHeight = c.max.second;
    modGlobal::RecommendedWidth = c.rcmd.first, modGlobal::RecommendedHeight = c.rcmd.second;
    frmChangeRes& f = ChangeResForm();
    f.Load();
    std::vector<std::string> offered;
    for (ui::OptionButton* o : {&f.optMaxRes, &f.optRcmdRes, &f.optCurrRes})
      if (o->isVisibleTo(&f)) offered.push_back(o->Caption());
    EXPECT_EQ(offered, c.offered) << c.name;
    for (ui::OptionButton* o : {&f.optMaxRes, &f.optRcmdRes, &f.optCurrRes})
      EXPECT_EQ(o->isChecked(), o->objectName().toStdString() == c.selected) << c.name;
    EXPECT_EQ(f.lLowRes.Caption().find("0x0"), std::string::npos) << c.name << ": " << f.lLowRes.Caption();
    // The options stand in a row, one after the other.
    int right = 0;
    for (ui::OptionButton* o : {&f.optMaxRes, &f.optRcmdRes, &f.optCurrRes})
      if (o->isVisibleTo(&f)) {
        EXPECT_GT(o->x(), right) << c.name;
        right = o->x() + o->width();
      }
    f.Unload();
  }
}

}  // namespace
