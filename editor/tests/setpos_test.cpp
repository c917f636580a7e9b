// The set-time dialog: its position rule and its fields; the
// trim dialog's button enabling.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "appbase/tests/message_capture.h"
#include "editor/program/editor_rules.h"
#include "editor/program/frmSetPos.h"
#include "editor/program/frmTrimSetting.h"

using setPosRules::FieldsToPos;
using setPosRules::PadTimeField;

TEST(SetPosRules, TheTypedTimeIsRaisedToTheNext64msStep) {
  EXPECT_EQ(FieldsToPos(10000, {"0", "00", "01", "5"}), 11520) << "11500 goes up to 11520";
  EXPECT_EQ(FieldsToPos(24, {"0", "00", "01", "0"}), 1024) << "a multiple of 64 stays";
  EXPECT_EQ(FieldsToPos(0, {"1", "02", "03", "4"}), editorRules::RoundUp64(3723400));
  EXPECT_EQ(FieldsToPos(10000, {"", "", "", ""}), 10048) << "empty fields count as 0";
  // Trim marks and seeks of the seek bar go down; the typed time goes up.
  EXPECT_EQ(editorRules::RoundDown64(11500), 11456);
  EXPECT_EQ(editorRules::RoundUp64(11500), 11520);
}

TEST(SetPosRules, FieldsArePaddedOnlyWhereTheyHoldTwoDigits) {
  EXPECT_EQ(PadTimeField(7, 2), "07");
  EXPECT_EQ(PadTimeField(7, 1), "7");
  EXPECT_EQ(PadTimeField(12, 2), "12");
  EXPECT_EQ(PadTimeField(0, 2), "00");
  const auto f = setPosRules::OffsetFields(10000 + 3723456, 10000);
  EXPECT_EQ(f[0], 1);
  EXPECT_EQ(f[1], 2);
  EXPECT_EQ(f[2], 3);
  EXPECT_EQ(f[3], 4);
}

class SetPosDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    d.host.CurrentStart = [this] { return start; };
    d.host.CurrentEnd = [this] { return end; };
    d.host.PlayerPos = [this] { return playerPos; };
    d.host.Playing = [this] { return playing; };
    d.host.Seeking = [this] { return seeking; };
    d.host.cmdPlay_Click = [this] { playing = !playing; };
    d.host.zqSeekTo = [this](int32_t p) { seeks.push_back(p); };
    d.Load();
  }
  void TearDown() override { d.Unload(); }
  void Focus(int i) {
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(d.txtTime[i], &in);
  }
  void Key(int i, int key, const QString& text = {}) {
    QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(d.txtTime[i], &k);
  }
  std::string T(int i) const { return d.txtTime[i]->text().toStdString(); }

  std::string start = "10000", end = "100000";
  int32_t playerPos = 12345;
  bool playing = false, seeking = false;
  std::vector<int32_t> seeks;
  frmSetPos d{nullptr};
};

TEST_F(SetPosDialog, OpensWithTheOffsetInsideTheRowAndSeeksToTheTypedTime) {
  EXPECT_EQ(d.Caption(), "Set Position");
  EXPECT_EQ(T(0) + ":" + T(1) + ":" + T(2) + "." + T(3), "0:00:02.3");
  d.txtTime[2]->setText("01");
  d.txtTime[3]->setText("5");
  playing = true;
  d.cmdSet_Click();
  EXPECT_FALSE(playing) << "a playing recording is paused first";
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0], 11520);
}

TEST_F(SetPosDialog, APageRowOrASeekUnderWayDoesNothing) {
  seeking = true;
  d.cmdSet_Click();
  seeking = false;
  start = "-1";
  d.cmdSet_Click();
  EXPECT_TRUE(seeks.empty());
}

TEST_F(SetPosDialog, APositionAtTheRowsEndIsRefusedAndTheFieldsComeBack) {
  MessageCapture msgs;
  end = "12000";
  playerPos = 11000;
  d.ResetTxtTime();
  end = "11000";  // the row became shorter than the fields say
  d.cmdSet_Click();
  EXPECT_TRUE(seeks.empty());
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Out of range!");
  EXPECT_EQ(T(2) + "." + T(3), "01.0");
}

TEST_F(SetPosDialog, ANumberAboveTheFieldsLargestIsRefusedWhileTyping) {
  d.txtTime[2]->setText("6");
  Focus(2);
  d.txtTime[2]->setCursorPosition(1);
  Key(2, Qt::Key_7, "7");
  EXPECT_EQ(T(2), "6") << "67 seconds is refused";
  EXPECT_EQ(d.txtTime[2]->cursorPosition(), 1);
}

TEST_F(SetPosDialog, AMinuteTypedAloneIsPaddedOnEnterAndEmptyFieldsBecomeZero) {
  end = "1000000";
  d.txtTime[1]->setText("");
  d.txtTime[2]->setText("");
  Focus(1);
  Key(1, Qt::Key_7, "7");
  EXPECT_EQ(T(1), "7");
  Key(1, Qt::Key_Return);
  EXPECT_EQ(T(1), "07");
  EXPECT_EQ(T(2), "00") << "an empty field counts as 0 and shows so";
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0], editorRules::RoundUp64(10000 + 7 * 60000 + 300));
}

TEST_F(SetPosDialog, ArrowsStepTheFocusedFieldWithinItsRange) {
  d.txtTime[3]->setText("9");
  Focus(3);
  Key(3, Qt::Key_Up);
  EXPECT_EQ(T(3), "9") << "10 tenths is refused";
  d.txtTime[3]->setText("0");
  Focus(3);
  Key(3, Qt::Key_Down);
  EXPECT_EQ(T(3), "0") << "below 0 there is nothing";
  Key(3, Qt::Key_Up);
  EXPECT_EQ(T(3), "1");
  Focus(2);
  Key(2, Qt::Key_Up);
  EXPECT_EQ(T(2), "03") << "two-digit fields keep their leading zero";
  // A number that would put the position past the row's end is refused too.
  end = "13100";
  Key(2, Qt::Key_Up);
  EXPECT_EQ(T(2), "03");
}

// The trim dialog: its remove button follows the main
// window's marks after every button; closing clears them.
namespace {
struct Marks {
  int32_t begin = -1, end = -1, pos = 0;
  int closed = 0, removed = 0;
  void Order() {
    if (begin >= 0 && end >= 0 && end < begin) std::swap(begin, end);
  }
};
}  // namespace

TEST(TrimDialog, RemoveIsOfferedOnlyForAnOrderedRangeAndClosingClearsTheMarks) {
  Marks m;
  frmTrimSetting d(nullptr);
  d.AddTrimBegin = [&] {
    m.begin = editorRules::RoundDown64(m.pos);
    m.Order();
  };
  d.AddTrimEnd = [&] {
    m.end = editorRules::RoundDown64(m.pos);
    m.Order();
  };
  d.RemoveTrimSegment = [&] {
    ++m.removed;
    m.begin = m.end = -1;
  };
  d.CanRemoveSegment = [&] { return m.begin >= 0 && m.end >= 0 && m.begin < m.end; };
  d.OnTrimSettingClose = [&] {
    ++m.closed;
    m.begin = m.end = -1;
  };
  d.Load();
  EXPECT_FALSE(d.cmdRemoveSegment.isEnabled()) << "disabled at start";
  m.pos = 20100;
  d.cmdTrimBegin.click();
  EXPECT_EQ(m.begin, 20096);
  EXPECT_FALSE(d.cmdRemoveSegment.isEnabled()) << "a start mark alone";
  m.pos = 20130;  // the same 64 ms step
  d.cmdTrimEnd.click();
  EXPECT_FALSE(d.cmdRemoveSegment.isEnabled()) << "start and end on one step";
  m.pos = 10030;
  d.cmdTrimEnd.click();
  EXPECT_EQ(m.begin, 9984) << "an end before the start swaps the marks";
  EXPECT_EQ(m.end, 20096);
  EXPECT_TRUE(d.cmdRemoveSegment.isEnabled());
  d.cmdRemoveSegment.click();
  EXPECT_EQ(m.removed, 1);
  EXPECT_FALSE(d.cmdRemoveSegment.isEnabled()) << "a removal clears the marks";
  d.cmdTrimBegin.click();
  d.cmdClose.click();
  EXPECT_EQ(m.closed, 1);
  EXPECT_EQ(m.begin, -1);
  EXPECT_FALSE(d.IsLoaded());
  d.Load();
  EXPECT_FALSE(d.cmdRemoveSegment.isEnabled()) << "opened again: no marks";
}

TEST(TrimDialog, TheWholeRemainingRowCannotBeRemoved) {
  EXPECT_FALSE(editorRules::LeavesSomething(5000, 0, 5000));
  EXPECT_TRUE(editorRules::LeavesSomething(5000, 0, 4992));
  EXPECT_TRUE(editorRules::LeavesSomething(5000, 64, 5000));
}
