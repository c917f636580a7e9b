#include "appbase/capture_monitor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>

#include <cmath>
#include <cstdlib>

#include "appbase/display_modes.h"
#include "appbase/frmCapSize.h"
#include "appbase/frmMask.h"
#include "appbase/frmSelectMonitor.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/main_bar.h"
#include "appbase/media_zq.h"
#include "appbase/project_file.h"
#include "appbase/project_session.h"
#include "media_builder.h"
#include "message_capture.h"
#include "plat/base/paths.h"
#include "plat/display/fake_display.h"
#include "plat/ui/app.h"
#include "tests/support/temp_dir.h"

namespace {

namespace pd = plat::display;

void SaveShot(QWidget* w, const char* name) {
  QDir().mkpath(BRV_SCREENSHOT_DIR);
  const QString path = QString(BRV_SCREENSHOT_DIR) + "/" + name;
  EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

pd::FakeMonitor Monitor(std::string name, pd::Rect rect, std::vector<std::pair<int, int>> sizes, bool primary = false,
                        int refresh = 60) {
  pd::FakeMonitor m;
  m.deviceName = std::move(name);
  m.rect = rect;
  m.primary = primary;
  for (auto [w, h] : sizes) m.modes.push_back({w, h, 32, refresh});
  m.current = {rect.Width(), rect.Height(), 32, refresh};
  return m;
}

pd::FakeMonitor Single(int w, int h, std::vector<std::pair<int, int>> sizes) {
  return Monitor("DISPLAY1", {0, 0, w, h}, std::move(sizes), true);
}

// A project apart from the program's own, in a folder of its own.
struct OtherProject {
  testsupport::TempDir dir;
  std::string folder = dir.path(), media = dir.File("media.zq"), name = "project.zqp";
  CProjectFile project;
  appbase::ProjectSession Session() { return {folder, media, folder, name, project}; }
};

const char* kResXml = R"(<?xml version="1.0" encoding="UTF-8"?><texts>
<section name="frmCommon"><t name="msgDiffRes">Capture %s1, recording %s2. Go on?</t></section>
<section name="frmLargeCapSize"><t name="optCurrRes">Current (%s)</t><t name="optRcmdRes">Recommended (%s)</t>
  <t name="lLowRes">Low %s</t><t name="lSetRes">Resolution:</t><t name="lTitle">Large</t>
  <t name="lTitle2">Large region</t><t name="lHighRes2">Sharp region</t>
  <t name="cmdContinue">Continue</t><t name="cmdCancel">Cancel</t></section>
<section name="frmDiffCapSize"><t name="optCurrRes">Keep %s</t><t name="optOriRes">Back to %s</t>
  <t name="lSetRes">Resolution:</t></section>
<section name="frmSelectMonitor"><t name="btnOK">OK</t><t name="btnCancel">Cancel</t>
  <t name="lSelected">Selected</t><t name="lRememberMonitor">Remember</t></section>
</texts>)";

class CaptureMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static testsupport::TempDir config;  // settings of this test program only
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ui::EnsureApplication();
    program_.Write("res.xml", kResXml);
    plat::OverrideProgramFolder(program_.path());
    modLanguage::ResetLanguageFile();
    modGlobal::ProjectFolder = dir_.path();
    modGlobal::MediaFile = dir_.File("media.zq");
    modGlobal::HostMode.clear();
    modGlobal::CaptureMode = 0;
    modGlobal::CaptureMonitor = 0;
    modGlobal::ResolutionChanged = false;
    modGlobal::SelectedMonitorIndex = 0;
    modGlobal::CurrentProject().ScreenName.clear();
    modMediaZq::ResetKeyFrameList();
  }
  void TearDown() override {
    ui::SetDialogScript({});
    pd::UseDisplay(nullptr);
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
    modGlobal::ProjectFolder.clear();
    modGlobal::MediaFile.clear();
    modGlobal::HostMode.clear();
    modGlobal::WinVersion = 0;
  }
  pd::FakeDisplay& Use(std::vector<pd::FakeMonitor> monitors, int bpp = 32) {
    auto d = std::make_unique<pd::FakeDisplay>(std::move(monitors), bpp);
    pd::FakeDisplay& ref = *d;
    pd::UseDisplay(std::move(d));
    return ref;
  }
  // The next modal form is handed to act; message boxes get answer.
  template <class Form, class F>
  void OnModal(F act, int answer = ui::vbYes) {
    ui::SetDialogScript([act, answer, this](const ui::DialogRequest& r) {
      ui::DialogAnswer a;
      if (r.kind == ui::DialogKind::ModalForm) {
        auto* f = dynamic_cast<Form*>(r.form);
        if (f) {
          ++modalShown_;
          act(*f);
        } else {
          r.form->Unload();
        }
      } else if (r.kind == ui::DialogKind::MessageBox) {
        messages_.push_back(r.text);
        a.result = answer;
      }
      return a;
    });
  }
  pd::Mode Current(pd::FakeDisplay& d, const std::string& dev = "") {
    pd::Mode m;
    EXPECT_TRUE(d.CurrentMode(dev, m));
    return m;
  }

  testsupport::TempDir dir_, program_;
  int modalShown_ = 0;
  std::vector<std::string> messages_;
};

TEST_F(CaptureMonitorTest, RecommendedResolutionPicksTheLargestOfTheAspect) {
  const std::vector<std::pair<int, int>> up = {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}};
  const std::vector<std::pair<int, int>> down = {{2560, 1440}, {1920, 1080}, {1600, 900}, {1280, 720}};
  struct Case {
    std::vector<std::pair<int, int>> modes;
    int rw, rh;
    int w, h;
  } cases[] = {
      {up, 16, 9, 1920, 1080},
      {up, 2560, 1440, 1920, 1080},
      // No 4:3 mode: the largest mode within 1920 x 1080, whatever the order.
      {up, 4, 3, 1920, 1080},
      {down, 4, 3, 1920, 1080},
      {{{1024, 768}, {1280, 1024}, {800, 600}}, 4, 3, 1024, 768},
      {{{2560, 1440}, {3840, 2160}}, 16, 9, 0, 0},
  };
  for (const Case& c : cases) {
    Use({Single(2560, 1440, c.modes)});
    int32_t w = -1, h = -1;
    modGlobal::FindRecommendedResolution(0, c.rw, c.rh, w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(c.w, c.h)) << c.rw << ":" << c.rh;
  }
  // Modes at another refresh rate do not count.
  pd::FakeMonitor m = Single(1920, 1080, {{1920, 1080}});
  m.modes.push_back({1600, 900, 32, 50});
  Use({m});
  int32_t w = 0, h = 0;
  modGlobal::FindRecommendedResolution(0, 16, 9, w, h);
  EXPECT_EQ(std::pair(w, h), std::pair(1920, 1080));
}

TEST_F(CaptureMonitorTest, MonitorResolutionsPreferredHeightsThenCaps) {
  struct Case {
    std::vector<std::pair<int, int>> modes;
    int maxW, maxH, recW, recH;
  } cases[] = {
      {{{1920, 1080}, {1600, 900}, {1280, 720}, {1024, 768}}, 1920, 1080, 1280, 720},
      {{{1280, 1024}, {1024, 768}, {1280, 960}}, 1280, 1024, 1280, 1024},
      // Wider than 16:10 without a 16:9 mode at a preferred height: within 1366 x 768.
      {{{1920, 1080}, {1600, 900}, {1024, 768}, {800, 600}}, 1920, 1080, 1024, 768},
      // Exactly 16:10: within 1280 x 800.
      {{{1680, 1050}, {1440, 900}, {1152, 720}, {1024, 768}}, 1680, 1050, 1152, 720},
      // Narrower: within 1024 x 768.
      {{{1600, 1200}, {1152, 864}, {1024, 700}, {1000, 768}}, 1600, 1200, 1024, 700},
  };
  for (const Case& c : cases) {
    Use({Single(c.maxW, c.maxH, c.modes)});
    modGlobal::RecommendedWidth = modGlobal::RecommendedHeight = -1;
    EXPECT_TRUE(modGlobal::GetMonitorResolutions(0));
    EXPECT_EQ(std::pair(modGlobal::MaxModeWidth, modGlobal::MaxModeHeight), std::pair(c.maxW, c.maxH));
    EXPECT_EQ(std::pair(modGlobal::RecommendedWidth, modGlobal::RecommendedHeight), std::pair(c.recW, c.recH))
        << c.maxW << "x" << c.maxH;
  }
}

TEST_F(CaptureMonitorTest, MonitorSizeFromRectangleOrInTheAddinFromTheMode) {
  pd::FakeMonitor scaled = Single(1536, 864, {{1920, 1080}});
  scaled.current = {1920, 1080, 32, 60};  // a desktop scaled by 125 %
  Use({scaled});
  EXPECT_EQ(modGlobal::GetMonitorWidth(0, 0), 1536);
  EXPECT_EQ(modGlobal::GetMonitorWidth(0, 1), 1536 * ui::TwipsPerPixelX());
  modGlobal::HostMode = "PPT";
  modGlobal::WinVersion = 63;
  EXPECT_EQ(modGlobal::GetMonitorWidth(0, 0), 1920);
  EXPECT_EQ(modGlobal::GetMonitorHeight(0, 0), 1080);
  modGlobal::WinVersion = 62;
  EXPECT_EQ(modGlobal::GetMonitorWidth(0, 0), 1536);
  EXPECT_EQ(modGlobal::GetMonitorWidth(99, 0), 0);
}

TEST_F(CaptureMonitorTest, UnofferedResolutionChangesNothingQuietly) {
  pd::FakeDisplay& d = Use({Single(1920, 1080, {{1920, 1080}, {1280, 720}})});
  MessageCapture msgs;
  EXPECT_FALSE(modGlobal::SetResolution(0, 1000, 700));
  EXPECT_EQ(Current(d).width, 1920);
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_TRUE(modGlobal::SetResolution(0, 1280, 720));
  EXPECT_EQ(Current(d).width, 1280);
}

TEST_F(CaptureMonitorTest, FullScreenSizeCheckAndCentring) {
  struct Case {
    int w, h;
    bool asks;
    int captureW, left;
  } cases[] = {
      {1366, 768, false, 1364, 1}, {1365, 768, false, 1364, 0}, {1367, 768, false, 1364, 2},
      {1280, 1024, true, 1280, 0}, {1440, 900, true, 1440, 0},
  };
  for (const Case& c : cases) {
    Use({Single(c.w, c.h, {{c.w, c.h}, {1024, 768}})});
    modalShown_ = 0;
    OnModal<frmLargeCapSize>([](frmLargeCapSize& f) { f.cmdContinue.click(); });
    EXPECT_TRUE(modGlobal::CheckCaptureMonitor(0, 0)) << c.w;
    EXPECT_EQ(modalShown_, c.asks ? 1 : 0) << c.w << "x" << c.h;
    EXPECT_EQ(modGlobal::CaptureWidth, c.captureW);
    EXPECT_EQ(modGlobal::CaptureLeft, c.left) << c.w;
    EXPECT_EQ(modGlobal::CaptureRight, c.left + c.captureW - 1);
  }
  // Cancelled: no recording.
  Use({Single(1280, 1024, {{1280, 1024}})});
  OnModal<frmLargeCapSize>([](frmLargeCapSize& f) { f.cmdCancel.click(); });
  EXPECT_FALSE(modGlobal::CheckCaptureMonitor(0, 0));
}

TEST_F(CaptureMonitorTest, MonitorChoiceRememberedOrAskedOrRefused) {
  // Remembered in the project: taken without asking.
  Use(pd::ThreeMonitorLayout());
  modGlobal::CurrentProject().ScreenName = "DISPLAY3";
  OnModal<frmLargeCapSize>([](frmLargeCapSize& f) { f.cmdCancel.click(); });
  EXPECT_TRUE(modGlobal::CheckCaptureMonitor(0, 0));
  EXPECT_EQ(modGlobal::SelectedMonitorIndex, 2);
  EXPECT_EQ(modGlobal::CaptureLeft, -1024);
  EXPECT_EQ(modGlobal::CaptureWidth, 1024);
  EXPECT_EQ(modalShown_, 0);

  // Asked: the dialog's choice, remembered when ticked.
  modGlobal::CurrentProject().ScreenName.clear();
  QTimer::singleShot(0, [] {
    frmSelectMonitor& f = SelectMonitorForm();
    f.imgMonitor_Click(1);
    f.lRememberMonitor.SetValue(1);
    f.btnOK.click();
  });
  OnModal<frmLargeCapSize>([](frmLargeCapSize& f) { f.cmdContinue.click(); });
  EXPECT_TRUE(modGlobal::CheckCaptureMonitor(0, 0));
  EXPECT_EQ(modGlobal::SelectedMonitorIndex, 1);
  EXPECT_EQ(modGlobal::CaptureLeft, 1920);
  EXPECT_EQ(modGlobal::CurrentProject().ScreenName, "DISPLAY2");
  EXPECT_FALSE(SelectMonitorForm().IsLoaded());
  EXPECT_TRUE(MainBar().isEnabled());

  modGlobal::CurrentProject().ScreenName.clear();
  QTimer::singleShot(0, [] { SelectMonitorForm().btnCancel.click(); });
  EXPECT_FALSE(modGlobal::CheckCaptureMonitor(0, 0));

  // A seventh monitor: no full-screen recording, but a region still works.
  std::vector<pd::FakeMonitor> seven;
  for (int i = 0; i < 7; ++i)
    seven.push_back(Monitor("D" + std::to_string(i), {i * 800, 0, i * 800 + 800, 600}, {{800, 600}}, i == 0));
  Use(seven);
  MessageCapture msgs;
  EXPECT_FALSE(modGlobal::CheckCaptureMonitor(0, 0));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Quorvel does not support more than 6 monitors!");
  modGlobal::CaptureMode = 1;
  modGlobal::RecRegion = {1700, 10, 1899, 109, 200, 100};
  EXPECT_TRUE(modGlobal::CheckCaptureMonitor(0, 0));
  EXPECT_EQ(modGlobal::CaptureWidth, 200);
  EXPECT_EQ(modGlobal::CaptureLeft, 1700);
  EXPECT_EQ(modGlobal::CaptureBottom, 109);
}

TEST_F(CaptureMonitorTest, ColourDepthOtherThan16To32IsRefused) {
  Use({Single(1024, 768, {{1024, 768}})}, 8);
  MessageCapture msgs;
  EXPECT_FALSE(modGlobal::CheckCaptureMonitor(0, 0));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Quorvel does not support 8bits color depth. (16, 24 or 32 bits are supported)");
}

TEST_F(CaptureMonitorTest, SelectMonitorLaysOutThreeMonitors) {
  Use(pd::ThreeMonitorLayout());
  ASSERT_TRUE(modGlobal::EnumMonitors());
  ASSERT_EQ(modGlobal::MonitorCount, 3);
  modGlobal::SelectedMonitorIndex = modGlobal::PrimaryMonitorIndex;
  frmSelectMonitor& f = SelectMonitorForm();
  f.Show(false);
  const double b = (592.0 - 18) / 4224;
  EXPECT_DOUBLE_EQ(f.Scale(), b);
  ASSERT_EQ(f.imgMonitor.size(), 3u);
  auto round = [](double v) { return static_cast<int>(std::nearbyint(v)); };
  // The box spans -1024..3200 x 0..1080; pictures sit 7 pixels in, shrunk by 3.
  const int lefts[] = {0, 1920, -1024}, widths[] = {1920, 1280, 1024}, heights[] = {1080, 1024, 768};
  for (int i = 0; i < 3; ++i) {
    const QRect g = f.imgMonitor[i]->geometry();
    EXPECT_EQ(g.x(), 5 + round(b * (lefts[i] + 1024) + 7) + 3) << i;
    EXPECT_EQ(g.y(), 5 + 7 + 3) << i;
    EXPECT_EQ(g.width(), round(b * widths[i]) - 6) << i;
    EXPECT_EQ(g.height(), round(b * heights[i]) - 6) << i;
    EXPECT_EQ(f.lblMonitorRes[i]->text().toStdString(),
              std::to_string(widths[i]) + " x " + std::to_string(heights[i]));
    EXPECT_EQ(f.lblMonitorRes[i]->y(), g.y() + 18);
  }
  EXPECT_EQ(f.LblMonitors.width(), round(b * 4224) + 18 + 8);
  EXPECT_EQ(f.lblSelectedMonitor.geometry(), f.imgMonitor[0]->geometry().adjusted(-3, -3, 3, 3));
  EXPECT_EQ(f.btnCancel.geometry().right(), f.LblMonitors.geometry().right());
  EXPECT_EQ(f.btnOK.geometry().right(), f.btnCancel.x() - 5 - 1);
  EXPECT_EQ(f.btnOK.y(), f.LblMonitors.geometry().bottom() + 1 + 5);
  EXPECT_EQ(f.width(), f.LblMonitors.width() + 10);
  SaveShot(&f, "frmSelectMonitor.png");

  // Pointing at a monitor frames the real one; moving within it redraws nothing.
  f.imgMonitor_MouseMove(1);
  EXPECT_TRUE(f.lblSelectMonitor.isVisible());
  EXPECT_EQ(f.lblSelectMonitor.geometry(), f.imgMonitor[1]->geometry().adjusted(-3, -3, 3, 3));
  EXPECT_EQ(MonitorAreaForm().geometry(), QRect(1920, 0, 1280, 1024));
  MonitorAreaForm().setGeometry(1, 1, 50, 50);
  f.imgMonitor_MouseMove(1);
  EXPECT_EQ(MonitorAreaForm().geometry(), QRect(1, 1, 50, 50));
  f.imgMonitor_MouseMove(0);
  EXPECT_FALSE(f.lblSelectMonitor.isVisible()) << "over the selected monitor";
  EXPECT_EQ(MonitorAreaForm().geometry(), QRect(0, 0, 1920, 1080));
  f.imgMonitor_Click(2);
  EXPECT_EQ(modGlobal::SelectedMonitorIndex, 2);
  EXPECT_EQ(f.lblSelectedMonitor.geometry(), f.imgMonitor[2]->geometry().adjusted(-3, -3, 3, 3));
  f.lRememberMonitor.SetValue(0);
  modGlobal::CurrentProject().ScreenName = "old";
  f.btnOK.click();
  EXPECT_EQ(modGlobal::DialogResult, 1);
  EXPECT_EQ(modGlobal::CurrentProject().ScreenName, "") << "cleared: the dialog comes again";
  EXPECT_FALSE(MonitorAreaForm().IsLoaded());
}

// 2560 x 1440 with a recommended 1280 x 720: the current option stands for
// the 16:9 mode within 1920 x 1080.
class LargeCapSizeTest : public CaptureMonitorTest {
 protected:
  pd::FakeDisplay& Large() {
    pd::FakeDisplay& d = Use({Single(2560, 1440, {{2560, 1440}, {1920, 1080}, {1366, 768}, {1280, 720}})});
    modGlobal::CaptureMonitor = modGlobal::MonitorFromPoint(0, 0);
    modGlobal::GetMonitorResolutions(modGlobal::CaptureMonitor);
    return d;
  }
};

TEST_F(LargeCapSizeTest, CancelAfterTryingRestoresTheStartMode) {
  pd::FakeDisplay& d = Large();
  OnModal<frmLargeCapSize>([&](frmLargeCapSize& f) {
    EXPECT_EQ(f.optCurrRes.text().toStdString(), "1920x1080") << "reduced: the bare size";
    EXPECT_EQ(f.optRcmdRes.text().toStdString(), "Recommended (1280x720)");
    EXPECT_EQ(f.lLowRes.text().toStdString(), "Low 1280x720");
    SaveShot(&f, "frmLargeCapSize.png");
    f.optRcmdRes.click();
    EXPECT_EQ(Current(d).width, 1280);
    EXPECT_TRUE(f.lStretchTip.isHidden()) << "the same aspect needs no stretch tip";
    f.optCurrRes.click();
    EXPECT_EQ(Current(d).width, 1920);
    f.cmdCancel.click();
  });
  EXPECT_FALSE(modGlobal::AskLargeCaptureSize());
  EXPECT_EQ(modalShown_, 1);
  EXPECT_EQ(Current(d).width, 2560);
  EXPECT_EQ(Current(d).height, 1440);
  EXPECT_FALSE(modGlobal::ResolutionChanged);

  // Closing the window another way is a cancel too.
  OnModal<frmLargeCapSize>([&](frmLargeCapSize& f) {
    f.optRcmdRes.click();
    f.close();
  });
  modGlobal::DialogResult = 1;
  EXPECT_FALSE(modGlobal::AskLargeCaptureSize());
  EXPECT_EQ(Current(d).width, 2560);
}

TEST_F(LargeCapSizeTest, ContinueKeepsTheSwitch) {
  pd::FakeDisplay& d = Large();
  OnModal<frmLargeCapSize>([](frmLargeCapSize& f) { f.cmdContinue.click(); });
  EXPECT_TRUE(modGlobal::AskLargeCaptureSize());
  EXPECT_EQ(Current(d).width, 1920) << "the current option switches to the reduced mode";
  EXPECT_TRUE(modGlobal::ResolutionChanged);

  modGlobal::ResolutionChanged = false;
  OnModal<frmLargeCapSize>([](frmLargeCapSize& f) {
    f.optRcmdRes.click();
    f.cmdContinue.click();
  });
  EXPECT_TRUE(modGlobal::AskLargeCaptureSize());
  EXPECT_EQ(Current(d).width, 1280);
  EXPECT_TRUE(modGlobal::ResolutionChanged);
}

TEST_F(LargeCapSizeTest, RegionCaptureHasNoChoice) {
  Large();
  modGlobal::CaptureMode = 1;
  OnModal<frmLargeCapSize>([](frmLargeCapSize& f) {
    EXPECT_TRUE(f.frameSetRes.isHidden());
    EXPECT_EQ(f.cmdContinue.y(), 215) << "buttons where the option frame was";
    EXPECT_EQ(f.lTitle.text().toStdString(), "Large region");
    EXPECT_EQ(f.lLowRes.text().toStdString(), "Low 1024x768");
    f.cmdContinue.click();
  });
  EXPECT_TRUE(modGlobal::AskLargeCaptureSize());
  EXPECT_FALSE(modGlobal::ResolutionChanged);
}

TEST_F(CaptureMonitorTest, DifferentSizeDialogReadsA1364RecordingAs1366) {
  zqtest::MediaBuilder media(1364, 768);
  media.KeyFrame(0).KeyFrame(1000);
  ASSERT_TRUE(media.WriteTo(modGlobal::MediaFile));
  pd::FakeDisplay& d = Use({Single(1920, 1080, {{1920, 1080}, {1366, 768}, {1280, 720}})});
  OnModal<frmDiffCapSize>([&](frmDiffCapSize& f) {
    EXPECT_EQ(f.RecordedWidth(), 1366);
    EXPECT_EQ(f.optOriRes.text().toStdString(), "Back to 1366x768");
    EXPECT_EQ(f.optCurrRes.text().toStdString(), "Keep 1920x1080");
    EXPECT_TRUE(f.optCurrRes.isChecked());
    SaveShot(&f, "frmDiffCapSize.png");
    f.optOriRes.click();
    EXPECT_EQ(Current(d).width, 1366);
    f.cmdContinue.click();
  });
  EXPECT_TRUE(modGlobal::CheckCaptureMonitor(0, 0));
  EXPECT_EQ(modalShown_, 1);
  EXPECT_TRUE(modGlobal::ResolutionChanged);
  // The monitor was read again: the recording size, 1364 wide, fits the 1366 display.
  EXPECT_EQ(modGlobal::CaptureWidth, 1364);
  EXPECT_EQ(modGlobal::CaptureHeight, 768);
  EXPECT_EQ(modGlobal::CaptureLeft, 1);

  // Now the sizes agree: nothing is asked.
  modalShown_ = 0;
  EXPECT_TRUE(modGlobal::CheckCaptureMonitor(0, 0));
  EXPECT_EQ(modalShown_, 0);

  // Cancel puts the load-time resolution back.
  ASSERT_TRUE(d.SetMode("DISPLAY1", 1920, 1080));
  OnModal<frmDiffCapSize>([](frmDiffCapSize& f) {
    f.optOriRes.click();
    f.cmdCancel.click();
  });
  EXPECT_FALSE(modGlobal::CheckCaptureMonitor(0, 0));
  EXPECT_EQ(Current(d).width, 1920);
}

// The program's own project holds another recording and remembers another
// monitor: what the check and its dialogs show and keep is the session's.
TEST_F(CaptureMonitorTest, TheChecksDialogsWorkOnTheSessionTheyAreGiven) {
  OtherProject other;
  zqtest::MediaBuilder own(1024, 768), theirs(1280, 720);
  own.KeyFrame(0);
  theirs.KeyFrame(0).KeyFrame(1000);
  ASSERT_TRUE(own.WriteTo(modGlobal::MediaFile));
  ASSERT_TRUE(theirs.WriteTo(other.media));
  const appbase::ProjectSession session = other.Session();

  Use({Single(1920, 1080, {{1920, 1080}, {1280, 720}, {1024, 768}})});
  int recordedW = 0, recordedH = 0;
  OnModal<frmDiffCapSize>([&](frmDiffCapSize& f) {
    recordedW = f.RecordedWidth();
    recordedH = f.RecordedHeight();
    EXPECT_EQ(f.optOriRes.text().toStdString(), "Back to 1280x720");
    f.cmdCancel.click();
  });
  EXPECT_FALSE(modGlobal::CheckCaptureMonitor(0, 0, session));
  EXPECT_EQ(modalShown_, 1);
  EXPECT_EQ(std::pair(recordedW, recordedH), std::pair(1280, 720));

  // The chooser: the session's remembered monitor ticks its box, and the
  // choice is remembered in the session's project only.
  Use(pd::ThreeMonitorLayout());
  modGlobal::CurrentProject().ScreenName = "DISPLAY3";
  other.project.ScreenName = "NO SUCH DISPLAY";
  int remembered = -1;
  QTimer::singleShot(0, [&] {
    frmSelectMonitor& f = SelectMonitorForm();
    remembered = f.lRememberMonitor.Value();
    f.imgMonitor_Click(1);
    f.btnOK.click();
  });
  // That monitor has no 1280 x 720 mode: the other size is a question.
  OnModal<frmDiffCapSize>([](frmDiffCapSize& f) { f.cmdCancel.click(); }, ui::vbNo);
  EXPECT_FALSE(modGlobal::CheckCaptureMonitor(0, 0, session));
  EXPECT_EQ(remembered, 1);
  EXPECT_EQ(modGlobal::SelectedMonitorIndex, 1);
  EXPECT_EQ(other.project.ScreenName, "DISPLAY2");
  EXPECT_EQ(modGlobal::CurrentProject().ScreenName, "DISPLAY3");
}

TEST_F(CaptureMonitorTest, DifferentSizeWithoutSuchModeIsAQuestion) {
  zqtest::MediaBuilder media(1024, 768);
  media.KeyFrame(0);
  ASSERT_TRUE(media.WriteTo(modGlobal::MediaFile));
  Use({Single(1280, 720, {{1280, 720}})});
  OnModal<frmDiffCapSize>([](frmDiffCapSize&) { ADD_FAILURE() << "no dialog without the mode"; }, ui::vbNo);
  EXPECT_FALSE(modGlobal::CheckCaptureMonitor(0, 0));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Capture 1280x720, recording 1024x768. Go on?");
  OnModal<frmDiffCapSize>([](frmDiffCapSize&) {}, ui::vbYes);
  EXPECT_TRUE(modGlobal::CheckCaptureMonitor(0, 0));
}

TEST_F(CaptureMonitorTest, SlideFittedWithMasksInTheAddin) {
  modGlobal::HostMode = "PPT";
  struct Case {
    float sw, sh;
    int mw, mh;
    int cw, ch;
    QRect mask1, mask2;
  } cases[] = {
      {4, 3, 1920, 1080, 1440, 1080, QRect(0, 0, 240, 1080), QRect(1680, 0, 240, 1080)},
      {16, 9, 1280, 1024, 1280, 720, QRect(0, 0, 1280, 152), QRect(0, 872, 1280, 152)},
  };
  for (const Case& c : cases) {
    Use({Single(c.mw, c.mh, {{c.mw, c.mh}})});
    modGlobal::SlideWidth = c.sw;
    modGlobal::SlideHeight = c.sh;
    OnModal<frmLargeCapSize>([](frmLargeCapSize& f) { f.cmdContinue.click(); });
    EXPECT_TRUE(modGlobal::LoadMaskForms(0, 0));
    EXPECT_EQ(std::pair(modGlobal::CaptureWidth, modGlobal::CaptureHeight), std::pair(c.cw, c.ch));
    EXPECT_EQ(Mask1Form().geometry(), c.mask1);
    EXPECT_EQ(Mask2Form().geometry(), c.mask2);
    EXPECT_TRUE(Mask1Form().isVisible());
  }
  modGlobal::SlideWidth = 4;
  modGlobal::SlideHeight = 3;
}

TEST_F(CaptureMonitorTest, ScaledDesktopInTheAddinMasksInLogicalPixels) {
  // 1920 x 1080 shown as a 1536 x 864 desktop (125 %).
  pd::FakeMonitor scaled = Single(1536, 864, {{1920, 1080}});
  scaled.current = {1920, 1080, 32, 60};
  Use({scaled});
  modGlobal::HostMode = "PPT";
  modGlobal::WinVersion = 63;
  OnModal<frmLargeCapSize>([](frmLargeCapSize& f) { f.cmdContinue.click(); });
  EXPECT_TRUE(modGlobal::LoadMaskForms(0, 0));
  EXPECT_EQ(std::pair(modGlobal::CaptureWidth, modGlobal::CaptureHeight), std::pair(1440, 1080));
  EXPECT_EQ(modGlobal::CaptureLeft, 240) << "physical pixels";
  EXPECT_EQ(Mask1Form().geometry(), QRect(0, 0, 192, 864));
  EXPECT_EQ(Mask2Form().geometry(), QRect(1344, 0, 192, 864));
}

}  // namespace

TEST_F(CaptureMonitorTest, KeptAnswersAreGivenAgainWithoutAsking) {
  // The add-in asks before its show starts; the start under the show asks
  // nothing and ends the same way.
  modGlobal::HostMode = "PPT";
  Use({Single(1920, 1080, {{1920, 1080}})});
  for (bool go : {true, false}) {
    SCOPED_TRACE(go);
    modGlobal::KeepCaptureAnswers(true);
    modalShown_ = 0;
    OnModal<frmLargeCapSize>([go](frmLargeCapSize& f) { (go ? f.cmdContinue : f.cmdCancel).click(); });
    EXPECT_EQ(modGlobal::LoadMaskForms(0, 0), go);
    EXPECT_EQ(modalShown_, 1);
    EXPECT_EQ(modGlobal::LoadMaskForms(0, 0), go);
    EXPECT_EQ(modalShown_, 1) << "asked again under the show";
    // Not kept any more: the next recording asks again.
    modGlobal::KeepCaptureAnswers(false);
    EXPECT_EQ(modGlobal::LoadMaskForms(0, 0), go);
    EXPECT_EQ(modalShown_, 2);
  }
}
