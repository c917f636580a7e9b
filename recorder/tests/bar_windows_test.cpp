// The bar's small windows and its auto-hide: the title window after a
// recording, the abstract and about windows, the slide in and out over
// simulated cursor checks (also on a monitor above the primary one), the
// indicator strip's click, the sideways drag and the editor heartbeat.
#include <QKeyEvent>
#include <QTest>

#include <sys/stat.h>

#include "appbase/display_modes.h"
#include "appbase/project_file.h"
#include "plat/display/fake_display.h"
#include "recorder/auto_hide.h"
#include "recorder/frmAbstract.h"
#include "recorder/frmEditTitle.h"
#include "recorder/tests/bar_fixture.h"
#include "recording/frmAbout.h"
#include "recording/project_checks.h"

namespace {

using bartest::Calls;

class BarWindows : public bartest::BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    recorder::CursorPosition = [this] { return cursor_; };
  }
  void TearDown() override {
    recorder::CursorPosition = nullptr;
    if (recorder::HasToolbarIndicator()) delete &recorder::ToolbarIndicator();
    BarTest::TearDown();
  }
  int Top() const { return bar_->frameGeometry().y(); }
  // Slide timer ticks until it stops (at most n).
  int Slide(ui::Timer& timer, void (recorder::frmMainBar::*tick)(), int n = 1000) {
    int ticks = 0;
    while (timer.Enabled() && ticks < n) {
      (bar_.get()->*tick)();
      ++ticks;
    }
    return ticks;
  }
  QPoint cursor_{0, 500};
};

TEST_F(BarWindows, TheBarSlidesOutOnTheFifthCheckAwayAndBackAtTheTopEdge) {
  for (int home : {0, -1080}) {  // the primary monitor's top, and a monitor above it
    Open(dir_.File("lesson.qvm"));
    modGlobal::HideBarWhileRecording = true;
    bar_->move(300, home);
    bar_->HideMainBar();
    const int h = bar_->height();
    EXPECT_LT(Top(), home - h) << home;
    // Shown again: the cursor on the bar keeps it, five checks away slide it out.
    bar_->move(300, home);
    cursor_ = QPoint(310, home + 5);
    bar_->tmrCheckCursor_Timer();
    EXPECT_EQ(bar_->OutsideTicks, 0);
    cursor_ = QPoint(900, home + 400);
    for (int i = 1; i <= 4; ++i) bar_->tmrCheckCursor_Timer();
    EXPECT_FALSE(bar_->tmrFadeOut.Enabled()) << home;
    bar_->tmrCheckCursor_Timer();
    ASSERT_TRUE(bar_->tmrFadeOut.Enabled()) << home;
    bar_->tmrFadeOut_Timer();
    EXPECT_EQ(Top(), home - 5) << "5 px a tick";
    Slide(bar_->tmrFadeOut, &recorder::frmMainBar::tmrFadeOut_Timer);
    EXPECT_LT(Top(), home - h);
    EXPECT_GE(Top(), home - h - 5);
    // The top edge of the primary screen is not the top of a monitor above it.
    if (home != 0) {
      cursor_ = QPoint(900, 0);
      bar_->tmrCheckCursor_Timer();
      EXPECT_FALSE(bar_->tmrFadeIn.Enabled());
    }
    cursor_ = QPoint(5, home);  // anywhere along the top edge
    bar_->tmrCheckCursor_Timer();
    ASSERT_TRUE(bar_->tmrFadeIn.Enabled()) << home;
    EXPECT_FALSE(bar_->tmrFadeOut.Enabled());
    const int before = Top();
    bar_->tmrFadeIn_Timer();
    EXPECT_EQ(Top(), before + 5);
    Slide(bar_->tmrFadeIn, &recorder::frmMainBar::tmrFadeIn_Timer);
    EXPECT_EQ(Top(), home) << home;
    modGlobal::HideBarWhileRecording = false;
    bar_->Unload();
    bar_ = std::make_unique<recorder::frmMainBar>(appbase::ProjectSession::Program());
  }
}

TEST_F(BarWindows, WithoutTheOptionTheCursorCheckDoesNothing) {
  Open(dir_.File("lesson.qvm"));
  bar_->move(300, 0);
  cursor_ = QPoint(900, 400);
  for (int i = 0; i < 8; ++i) bar_->tmrCheckCursor_Timer();
  EXPECT_FALSE(bar_->tmrFadeOut.Enabled());
  EXPECT_EQ(Top(), 0);
}

TEST_F(BarWindows, TheStripRecallsTheBarOnAClickOnItOrJustBelowIt) {
  recorder::RegisterBarForms();
  Open(dir_.File("lesson.qvm"));
  modGlobal::HideBarWhileRecording = modGlobal::IndicatorWhileRecording = true;
  bar_->move(300, 0);
  bar_->HideMainBar();
  recorderForms::ShowToolbarIndicator(300, 200);
  recorder::frmToolbarIndicator& strip = recorder::ToolbarIndicator();
  EXPECT_EQ(strip.frameGeometry(), QRect(300, 0, 200, 3));
  struct Case {
    QPoint click;
    bool recalls;
  } cases[] = {{{300, 0}, true}, {{500, 33}, true}, {{400, 34}, false}, {{299, 1}, false}, {{501, 1}, false}};
  for (const Case& c : cases) {
    bar_->tmrFadeIn.SetEnabled(false);
    cursor_ = c.click;
    strip.MsTracer_OnSystemMouseLeftDown();
    EXPECT_EQ(bar_->tmrFadeIn.Enabled(), c.recalls) << c.click.x() << "," << c.click.y();
  }
  // While the bar comes back the strip keeps its place with no height.
  bar_->tmrFadeIn.SetEnabled(true);
  bar_->tmrFadeIn_Timer();
  EXPECT_EQ(strip.frameGeometry().topLeft(), QPoint(300, 0));
  bar_->tmrFadeIn.SetEnabled(false);
  cursor_ = QPoint(400, 31);
  strip.MsTracer_OnSystemMouseLeftDown();
  EXPECT_FALSE(bar_->tmrFadeIn.Enabled()) << "the 30 px below the top edge only";
  cursor_ = QPoint(400, 30);
  strip.MsTracer_OnSystemMouseLeftDown();
  EXPECT_TRUE(bar_->tmrFadeIn.Enabled());
  // Hidden, it takes no clicks.
  strip.Hide();
  bar_->tmrFadeIn.SetEnabled(false);
  strip.MsTracer_OnSystemMouseLeftDown();
  EXPECT_FALSE(bar_->tmrFadeIn.Enabled());
  modGlobal::HideBarWhileRecording = modGlobal::IndicatorWhileRecording = false;
}

TEST_F(BarWindows, TheStripWaitsAtTheTopOfTheBarsMonitorAfterTheSlideOut) {
  recorder::RegisterBarForms();
  Open(dir_.File("lesson.qvm"));
  modGlobal::HideBarWhileRecording = modGlobal::IndicatorWhileRecording = true;
  bar_->move(320, -768);
  bar_->HideMainBar();
  recorderForms::ShowToolbarIndicator(320, bar_->width());
  EXPECT_EQ(recorder::ToolbarIndicator().frameGeometry().y(), -768);
  bar_->move(250, -768);  // dragged while shown
  bar_->tmrFadeOut.SetEnabled(true);
  Slide(bar_->tmrFadeOut, &recorder::frmMainBar::tmrFadeOut_Timer);
  EXPECT_EQ(recorder::ToolbarIndicator().frameGeometry(), QRect(250, -768, bar_->width(), 3));
  modGlobal::HideBarWhileRecording = modGlobal::IndicatorWhileRecording = false;
}

TEST_F(BarWindows, TheTitleWindowKeepsTheTypedTitleTrimmedAndItsPromptSetting) {
  Open(dir_.File("lesson.qvm"));
  struct Case {
    std::string typed;
    bool tick, byEnter;
    std::string edited, setting;
  } cases[] = {
      {"  Intro  ", false, false, "Intro", "1"},
      {"   ", false, true, "index 1", "1"},  // blank keeps the entry's title
      {"Part two", true, true, "Part two", "0"},
  };
  modGlobal::CurrentProject().AddIndex("index 1", "0", "d", "", "", "", false, 0);
  for (const Case& c : cases) {
    onForm = [&](ui::Form& f) {
      auto* w = dynamic_cast<recorder::frmEditTitle*>(&f);
      if (!w) return true;
      EXPECT_EQ(w->txtTitle.Text(), "index 1");
      w->txtTitle.SetText(c.typed);
      w->chkPrompt.SetValue(c.tick ? 1 : 0);
      if (!c.byEnter) return true;  // closed by its window
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(&w->txtTitle, &enter);
      return false;
    };
    recorder::ShowEditTitle(appbase::ProjectSession::Program());
    EXPECT_EQ(modGlobal::EditedTitle, c.edited) << c.typed;
    EXPECT_EQ(plat::SettingsStore::Read("configure", "chkEditTitle", ""), c.setting) << c.typed;
  }
}

TEST_F(BarWindows, WithNoIndexEntryTheTitleWindowDoesNotShow) {
  Open(dir_.File("lesson.qvm"));
  modGlobal::EditedTitle = "old";
  recorder::ShowEditTitle(appbase::ProjectSession::Program());
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(modGlobal::EditedTitle, "");
}

// The program's own project has entries of its own: the window offers, and
// falls back to, the last title of the session it is given.
TEST_F(BarWindows, TheTitleWindowAsksForTheLastTitleOfItsSession) {
  Open(dir_.File("lesson.qvm"));
  modGlobal::CurrentProject().AddIndex("program entry", "0", "d", "", "", "", false, 0);
  const std::string folder = dir_.path(), media = dir_.File("other.zq"), name = "project.zqp";
  CProjectFile other;
  const appbase::ProjectSession session(folder, media, folder, name, other);
  std::vector<std::string> offered;
  onForm = [&](ui::Form& f) {
    auto* w = dynamic_cast<recorder::frmEditTitle*>(&f);
    if (!w) return true;
    offered.push_back(w->txtTitle.Text());
    w->txtTitle.SetText("  ");
    return true;
  };
  modGlobal::EditedTitle = "old";
  recorder::ShowEditTitle(session);
  EXPECT_TRUE(offered.empty()) << "its project has no entry";
  EXPECT_EQ(modGlobal::EditedTitle, "");

  other.AddIndex("first", "0", "d", "", "", "", false, 0);
  other.AddIndex("its own entry", "1000", "d", "", "", "", false, 0);
  recorder::ShowEditTitle(session);
  EXPECT_EQ(offered, std::vector<std::string>{"its own entry"});
  EXPECT_EQ(modGlobal::EditedTitle, "its own entry");
}

TEST_F(BarWindows, TheAbstractRefusesABlankTitleAndStoresTheFieldsAsTyped) {
  WriteResXml("<section name=\"frmAbstract\"><t name=\"msgTitle\">Title please</t></section>");
  Open(dir_.File("lesson.qvm"));
  const std::string before = modGlobal::CurrentProject().title;
  {
    recorder::frmAbstract w(appbase::ProjectSession::Program());
    w.Load();
    w.txtTitle.SetText("   ");
    w.txtAuthor.SetText("Ann");
    w.cmdSave_Click();
    EXPECT_TRUE(w.IsLoaded());
    EXPECT_EQ(Calls(), std::vector<std::string>{"msg Title please"});
    EXPECT_EQ(modGlobal::CurrentProject().Author, "");
    w.txtTitle.SetText(" Lesson one ");
    w.cmdSave_Click();
    EXPECT_FALSE(w.IsLoaded());
  }
  EXPECT_EQ(modGlobal::CurrentProject().title, " Lesson one ");
  EXPECT_EQ(modGlobal::CurrentProject().Author, "Ann");
  // Stored in the project file of the working folder as well.
  CProjectFile reread;
  ASSERT_TRUE(reread.Load(modGlobal::ProjectFolder + "/project.zqp"));
  EXPECT_EQ(reread.title, " Lesson one ");
  {
    recorder::frmAbstract w(appbase::ProjectSession::Program());
    w.Load();
    w.txtTitle.SetText("changed");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &esc);
    EXPECT_FALSE(w.IsLoaded());
  }
  EXPECT_EQ(modGlobal::CurrentProject().title, " Lesson one ");
  (void)before;
}

TEST_F(BarWindows, AFailedAbstractSaveLeavesTheProjectAsItWas) {
  Open(dir_.File("lesson.qvm"));
  const std::string title = modGlobal::CurrentProject().title;
  // The embed has no file to go into.
  ::unlink(modGlobal::MediaFile.c_str());
  ::mkdir(modGlobal::MediaFile.c_str(), 0755);
  recorder::frmAbstract w(appbase::ProjectSession::Program());
  w.Load();
  w.txtTitle.SetText("new title");
  w.txtKeywords.SetText("k");
  w.cmdSave_Click();
  EXPECT_TRUE(w.IsLoaded());
  EXPECT_EQ(modGlobal::CurrentProject().title, title);
  EXPECT_EQ(modGlobal::CurrentProject().Keywords, "");
  w.Unload();
}

TEST_F(BarWindows, TheAboutLineIsItsTextABlankAndTheVersion) {
  WriteResXml("<section name=\"frmAbout\"><t name=\"lAbout\">Quorvel recorder</t></section>");
  recorder::frmAbout about;
  about.Load();
  EXPECT_EQ(about.lAbout.Caption(), "Quorvel recorder 8.0");
}

TEST_F(BarWindows, TheStatusLabelDragsTheBarSidewaysWithinThePrimaryScreen) {
  plat::display::FakeMonitor m;
  m.deviceName = "DISPLAY1";
  m.rect = {0, 0, 1920, 1080};
  m.primary = true;
  m.modes.push_back({1920, 1080, 32, 60});
  m.current = m.modes.back();
  plat::display::UseDisplay(std::make_unique<plat::display::FakeDisplay>(std::vector{m}));
  Open(dir_.File("lesson.qvm"));
  const int screenTw = modGlobal::GetMonitorWidth(0, 1);
  const int widthTw = bar_->WidthTw();
  const int tpp = ui::TwipsPerPixelX();
  struct Case {
    int startTw, moveTw;
    int leftTw;
  } cases[] = {
      {1500, 300 * tpp, 1500 + 300 * tpp},
      {1500, -100000, 0},
      {1500, 1000000, screenTw - widthTw},
  };
  for (const Case& c : cases) {
    bar_->MoveTw(c.startTw, 0, widthTw, bar_->HeightTw());
    bar_->lStatus_MouseDown(60);
    bar_->lStatus_MouseMove(60 + c.moveTw);
    bar_->lStatus_MouseUp();
    EXPECT_EQ(bar_->LeftTw(), c.leftTw) << c.moveTw;
    EXPECT_EQ(bar_->TopTw(), 0);
  }
  bar_->lStatus_MouseMove(5000);  // no button held: nothing
  EXPECT_EQ(bar_->LeftTw(), screenTw - widthTw);
  plat::display::UseDisplay(nullptr);
}

TEST(EditorHeartbeat, NineSecondsOldIsRunningTenIsNotNorOneSeenForTenSeconds) {
  const std::time_t now = std::time(nullptr);
  auto text = [](std::time_t t) {
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    return std::string(buf);
  };
  EXPECT_TRUE(modGlobal::HeartbeatCountsAsRunning(text(now - 9), now, 1000));
  EXPECT_FALSE(modGlobal::HeartbeatCountsAsRunning(text(now - 10), now, 1000));
  EXPECT_FALSE(modGlobal::HeartbeatCountsAsRunning(text(now + 60), now, 1000)) << "a time to come";
  EXPECT_FALSE(modGlobal::HeartbeatCountsAsRunning("2026/1/2 03:04:05", now, 1000));
  // The clock set back keeps a text 0 to 9 s old, but not for long.
  const std::string stale = text(now - 2);
  EXPECT_TRUE(modGlobal::HeartbeatCountsAsRunning(stale, now, 50000));
  EXPECT_TRUE(modGlobal::HeartbeatCountsAsRunning(stale, now, 59999));
  EXPECT_FALSE(modGlobal::HeartbeatCountsAsRunning(stale, now, 60000));
  EXPECT_TRUE(modGlobal::HeartbeatCountsAsRunning(text(now - 1), now, 60000)) << "a new text counts again";
}

}  // namespace
