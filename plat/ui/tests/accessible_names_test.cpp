// What a screen reader (and a test that finds controls by name) reads for
// each button and input.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <string>

#include "plat/ui/app.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/toolbar.h"

namespace {

QString AccessibleName(QObject* o) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
  return a ? a->text(QAccessible::Name) : QString("(none)");
}

class Names : public ::testing::Test {
 protected:
  void SetUp() override { ui::EnsureApplication(); }
};

TEST_F(Names, EveryButtonAndInputHasOne) {
  ui::Form f("frmNames");
  f.resize(400, 200);
  ui::Toolbar bar(&f, "Toolbar1");
  QAction* record = bar.AddButton("record", "");
  record->setToolTip("Start recording");
  QAction* cut = bar.AddButton("cut", "Cut");
  ui::Label lTitle(&f, "lTitle");
  lTitle.SetCaption("&Title:");
  lTitle.setGeometry(10, 50, 60, 20);
  ui::TextBox txtTitle(&f, "txtTitle");
  txtTitle.setGeometry(80, 50, 200, 20);
  ui::Label lLevel(&f, "lLevel");
  lLevel.SetCaption("Level");
  lLevel.setGeometry(10, 80, 60, 20);
  ui::ComboBox cmbLevel(&f, "cmbLevel");
  cmbLevel.setGeometry(10, 102, 100, 20);
  ui::TextBox txtTipped(&f, "txtTipped");
  txtTipped.setToolTip("Frames per second");
  txtTipped.setGeometry(80, 140, 100, 20);
  ui::CommandButton cmdPicture(&f, "cmdPicture");
  cmdPicture.setToolTip("Choose a picture");
  cmdPicture.setGeometry(300, 100, 24, 24);
  ui::CommandButton cmdOK(&f, "cmdOK");
  cmdOK.SetCaption("&OK");
  cmdOK.setGeometry(300, 140, 60, 24);
  f.Show(false);
  QApplication::processEvents();

  struct Want {
    QObject* control;
    const char* name;
  };
  const Want table[] = {
      {bar.widgetForAction(record), "Start recording"},  // a picture alone: its tool tip
      {bar.widgetForAction(cut), "Cut"},
      {&txtTitle, "Title"},               // the label on its row
      {&cmbLevel, "Level"},               // the label above it
      {&txtTipped, "Frames per second"},  // a tool tip first
      {&cmdPicture, "Choose a picture"},
      {&cmdOK, "OK"},
  };
  for (const Want& w : table)
    EXPECT_EQ(AccessibleName(w.control).toStdString(), w.name) << w.control->objectName().toStdString();
}

// The record button turns into the stop button while recording.
TEST_F(Names, FollowsTheToolTipAsItChanges) {
  ui::Form f("frmNames");
  ui::Toolbar bar(&f, "Toolbar1");
  QAction* record = bar.AddButton("record", "");
  record->setToolTip("Start recording");
  f.Show(false);
  QApplication::processEvents();
  record->setToolTip("Stop recording");
  QApplication::processEvents();
  EXPECT_EQ(AccessibleName(bar.widgetForAction(record)), "Stop recording");
}

TEST_F(Names, ANameTheProgramGaveStays) {
  ui::Form f("frmNames");
  ui::TextBox box(&f, "txtPath");
  box.setAccessibleName("Project folder");
  box.setToolTip("Where the project goes");
  f.Show(false);
  QApplication::processEvents();
  EXPECT_EQ(AccessibleName(&box), "Project folder");
}

// A button's key can change while it shows ("record" becomes "stop"): the
// click reports the key it has when it is clicked.
TEST(Toolbar, AClickReportsTheKeyTheButtonHasThen) {
  ui::EnsureApplication();
  ui::Form f("frmBar");
  ui::Toolbar bar(&f, "Toolbar1");
  QAction* b = bar.AddButton("record", "Record");
  std::string clicked;
  bar.OnButtonClick = [&](const std::string& key) { clicked = key; };
  f.Show(false);
  QApplication::processEvents();
  b->setProperty("Key", QString("stop"));
  auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(b));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicked, "stop");
  EXPECT_EQ(bar.Button("stop"), b);
  b->setProperty("Key", QString("record"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicked, "record");
}

}  // namespace
