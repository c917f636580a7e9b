// The segment volume, position and recording dialogs driven as a user does:
// the text, the caret and what OK or Set hand back.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <fstream>

#include "tests/support/temp_dir.h"

#include "audioeditor/widgets/frmAdvSetPos.h"
#include "audioeditor/widgets/frmRecAudio.h"
#include "audioeditor/widgets/frmWaveSegVol.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

namespace {

struct App {
  App() { ui::EnsureApplication(); }
};

// Message boxes answered and counted instead of shown.
struct Boxes {
  Boxes() {
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      prompts.push_back(r.text);
      return ui::DialogAnswer{};
    });
  }
  ~Boxes() { ui::SetDialogScript(nullptr); }
  std::vector<std::string> prompts;
};

struct VolFixture : App, ::testing::Test {
  void Open(int32_t start) {
    value = start;
    dlg = std::make_unique<frmWaveSegVol>(value);
    dlg->Show(false);
    dlg->txtVolPct.setFocus();
    dlg->txtVolPct.selectAll();
  }
  QString Text() const { return dlg->txtVolPct.text(); }
  void Key(Qt::Key k) { QTest::keyClick(&dlg->txtVolPct, k); }
  int32_t value = 0;
  std::unique_ptr<frmWaveSegVol> dlg;
  Boxes boxes;
};

TEST_F(VolFixture, OpensWithTheValueSelected) {
  Open(100);
  EXPECT_EQ(Text(), "100");
  EXPECT_EQ(dlg->VScroll.value(), 9899);
}

TEST_F(VolFixture, ArrowsStepBy25WithinTheRange) {
  Open(100);
  for (const char* want : {"125", "150", "175"}) {
    Key(Qt::Key_Up);
    EXPECT_EQ(Text(), want);
  }
  Open(10);
  Key(Qt::Key_Down);
  EXPECT_EQ(Text(), "0");
  Key(Qt::Key_Down);
  EXPECT_EQ(Text(), "0");
  Open(9990);
  Key(Qt::Key_Up);
  EXPECT_EQ(Text(), "9999");
}

TEST_F(VolFixture, AFifthDigitPastTheLimitIsTakenBack) {
  Open(1000);
  dlg->txtVolPct.setCursorPosition(4);
  QTest::keyClicks(&dlg->txtVolPct, "0");
  EXPECT_EQ(Text(), "1000");
  EXPECT_EQ(dlg->txtVolPct.cursorPosition(), 4);
}

TEST_F(VolFixture, EnterOnAnEmptiedTextAppliesTheLastValueShown) {
  Open(100);
  dlg->txtVolPct.setCursorPosition(3);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Backspace);
  EXPECT_EQ(Text(), "");
  Key(Qt::Key_Return);
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(dlg->IsLoaded());
}

TEST_F(VolFixture, OkWithAnEmptyTextIsRefusedAndClosingLeavesTheValue) {
  Open(100);
  dlg->txtVolPct.clear();
  dlg->cmdOK_Click();
  ASSERT_EQ(boxes.prompts.size(), 1u);
  EXPECT_EQ(boxes.prompts[0], "Invalid input value!");
  EXPECT_TRUE(dlg->IsLoaded());
  QTest::keyClicks(&dlg->txtVolPct, "150");
  dlg->Unload();
  EXPECT_EQ(value, 100);
  Open(100);
  dlg->txtVolPct.selectAll();
  QTest::keyClicks(&dlg->txtVolPct, "150");
  dlg->cmdOK_Click();
  EXPECT_EQ(value, 150);
}

struct PosFixture : App, ::testing::Test {
  void Open(int32_t start, int32_t end, int32_t player) {
    slideStart = start;
    slideEnd = end;
    playerPos = player;
    SetPosHost h;
    h.slideStart = [this] { return slideStart; };
    h.slideEnd = [this] { return slideEnd; };
    h.playerPos = [this] { return playerPos; };
    h.isPage = [this] { return page; };
    h.seeking = [] { return false; };
    h.playing = [] { return false; };
    h.pause = [] {};
    h.seekTo = [this](int32_t ms) { seeks.push_back(ms); };
    dlg = std::make_unique<frmAdvSetPos>(std::move(h));
    dlg->Show(false);
    // Focus moves only inside the active window.
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get(), 5000));
  }
  ui::TextBox& Field(int i) { return *dlg->txtTime[size_t(i)]; }
  std::string Shown() {
    return (Field(0).text() + ":" + Field(1).text() + ":" + Field(2).text() + "." + Field(3).text()).toStdString();
  }
  void Type(int i, const QString& all) {
    Field(i).setFocus();
    Field(i).selectAll();
    QTest::keyClicks(&Field(i), all);
  }
  int32_t slideStart = 0, slideEnd = 0, playerPos = 0;
  bool page = false;
  std::vector<int32_t> seeks;
  std::unique_ptr<frmAdvSetPos> dlg;
  Boxes boxes;
};

TEST_F(PosFixture, ShowsThePlayerPlaceInTheSlide) {
  Open(10000, 200000, 10000 + 83470);
  EXPECT_EQ(Shown(), "0:01:23.4");
}

TEST_F(PosFixture, SetSeeksRaisedToTheGrid) {
  Open(10000, 70000, 10000);
  Type(2, "15");
  Type(3, "3");
  dlg->cmdSet_Click();
  EXPECT_EQ(seeks, (std::vector<int32_t>{25344}));
}

TEST_F(PosFixture, EntriesPastTheSlideOrAFieldLimitAreTakenBack) {
  Open(10000, 70000, 10000);
  Type(1, "1");  // 0:01:00.0 is 70 016 after rounding: past the end
  EXPECT_EQ(Field(1).text(), "00");
  Type(2, "59");
  Type(3, "9");  // 69 952: inside
  EXPECT_EQ(Shown(), "0:00:59.9");
  dlg->cmdSet_Click();
  EXPECT_EQ(seeks, (std::vector<int32_t>{69952}));
  // 6 in front of 5 in the minutes makes 65: back to 5, the caret kept.
  slideEnd = 10000000;
  Field(1).setFocus();
  Field(1).setText("5");
  Field(1).setCursorPosition(0);
  QTest::keyClicks(&Field(1), "6");
  EXPECT_EQ(Field(1).text(), "5");
  EXPECT_EQ(Field(1).cursorPosition(), 0);
}

TEST_F(PosFixture, ArrowsStepTheFieldWithinItsLimit) {
  Open(0, 10000000, 59000);
  Field(2).setFocus();
  EXPECT_EQ(Field(2).text(), "59");
  QTest::keyClick(&Field(2), Qt::Key_Up);
  EXPECT_EQ(Field(2).text(), "59");
  Field(3).setFocus();
  QTest::keyClick(&Field(3), Qt::Key_Down);
  EXPECT_EQ(Field(3).text(), "0");
  QTest::keyClick(&Field(3), Qt::Key_Up);
  EXPECT_EQ(Field(3).text(), "1");
}

TEST_F(PosFixture, AnEmptiedFieldLeftByTabGetsItsLastValueFormatted) {
  Open(0, 10000000, 45000);
  Field(2).setFocus();
  Field(2).setCursorPosition(2);
  QTest::keyClick(&Field(2), Qt::Key_Backspace);
  QTest::keyClick(&Field(2), Qt::Key_Backspace);
  EXPECT_EQ(Field(2).text(), "");
  Field(3).setFocus();
  EXPECT_EQ(Field(2).text(), "04");
}

TEST_F(PosFixture, SetPastTheEndSaysSoAndAPageRowDoesNothing) {
  Open(0, 5000, 1000);
  Field(2).setText("");
  Field(3).setText("");
  Field(0).setText("");
  Field(1).setText("");
  // Every empty field counts as 0: 0:00:00.0 lies inside.
  dlg->cmdSet_Click();
  EXPECT_EQ(seeks, (std::vector<int32_t>{0}));
  page = true;
  dlg->cmdSet_Click();
  EXPECT_EQ(seeks.size(), 1u);
  EXPECT_TRUE(boxes.prompts.empty());
  // The slide got shorter after the entry: refused, the player's place shown.
  page = false;
  Type(2, "04");
  slideEnd = 3000;
  dlg->cmdSet_Click();
  EXPECT_EQ(seeks.size(), 1u);
  ASSERT_EQ(boxes.prompts.size(), 1u);
  EXPECT_EQ(boxes.prompts[0], "Out of range!");
  EXPECT_EQ(Shown(), "0:00:01.0");
}

}  // namespace

namespace {

struct RecFixture : App, ::testing::Test {
  void Open() {
    RecAudioHost h;
    h.startRecord = [this] { calls.push_back("start"); return 1; };
    h.stopRecord = [this] { calls.push_back("stop"); return 1; };
    h.inputLevel = [this] { return level; };
    h.execPlay = [this] { calls.push_back("play"); };
    h.execStopRecord = [this] { calls.push_back("end"); };
    h.startPos = [] { return 6016; };
    h.setPosInfo = [this](int32_t ms) { positions.push_back(ms); };
    dlg = std::make_unique<frmRecAudio>(std::move(h), owner);
    dlg->outFile = outFile;
    dlg->stallMs = stallMs;
    dlg->Show(false);
  }
  QWidget* owner = nullptr;
  std::string outFile;
  int32_t stallMs = 3000;
  int Lit() const {
    int n = 0;
    for (QWidget* c : dlg->volLevel) n += c->isVisible() ? 1 : 0;
    return n;
  }
  int32_t level = 0;
  std::vector<std::string> calls;
  std::vector<int32_t> positions;
  std::unique_ptr<frmRecAudio> dlg;
};

TEST(RecAudioTest, MeterCells) {
  struct Case {
    int32_t level;
    int cells;
  } cases[] = {{0, 0}, {2, 0}, {3, 1}, {50, 10}, {99, 21}};
  for (const Case& c : cases) EXPECT_EQ(frmRecAudio::LitCells(c.level), c.cells) << c.level;
}

TEST_F(RecFixture, RecStopAndTheHandOver) {
  Open();
  level = 50;
  QTest::qWait(250);
  EXPECT_EQ(Lit(), 10);
  dlg->cmdRec_Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "play"}));
  EXPECT_EQ(dlg->cmdRec.text(), "Stop");
  QTest::qWait(350);
  ASSERT_FALSE(positions.empty());
  EXPECT_GE(positions.back(), 6016 + 200);
  EXPECT_EQ(dlg->lRecTime.text(), " Rec 0:00:00");
  dlg->cmdRec_Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "play", "stop", "end"}));
  EXPECT_FALSE(dlg->IsLoaded());
}

TEST_F(RecFixture, ClosingWhileRecordingStopsFirstAndClosingIdleRecordsNothing) {
  Open();
  dlg->cmdRec_Click();
  dlg->Unload();
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "play", "stop", "end"}));
  calls.clear();
  Open();
  dlg->Unload();
  EXPECT_EQ(calls, (std::vector<std::string>{"end"}));
}

// A recording whose file stops growing (the device went away) ends there
// and hands over what it has; one whose file grows goes on.
TEST_F(RecFixture, AFileThatStopsGrowingEndsTheRecording) {
  testsupport::TempDir dir;
  outFile = dir.Write("Rec(1).zqa", "head");
  stallMs = 400;
  Open();
  dlg->cmdRec_Click();
  for (int i = 0; i < 8; ++i) {
    std::ofstream(outFile, std::ios::app) << "more";
    QTest::qWait(100);
  }
  EXPECT_TRUE(dlg->Recording());
  EXPECT_FALSE(dlg->DeviceLost());
  QTest::qWait(800);
  EXPECT_FALSE(dlg->Recording());
  EXPECT_TRUE(dlg->DeviceLost());
  EXPECT_TRUE(dlg->Started());
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "play", "stop", "end"}));
  EXPECT_FALSE(dlg->IsLoaded());
}

// Shown modally over its owner, the owner's controls take no clicks until
// the dialog is gone.
TEST_F(RecFixture, TheOwnerTakesNoInputWhileTheDialogShows) {
  QWidget main;
  QPushButton button("Stop", &main);
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  main.resize(300, 200);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  owner = &main;
  Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  EXPECT_EQ(dlg->parentWidget(), &main);
  // Through the window system, as a pointer's click arrives.
  const auto click = [&] {
    QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, button.geometry().center());
    QTest::qWait(50);
  };
  click();
  EXPECT_EQ(clicks, 0);
  dlg->Unload();
  click();
  EXPECT_EQ(clicks, 1);
  dlg.reset();  // before its owner goes
}

}  // namespace
