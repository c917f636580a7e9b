// The bar and its dialogs as a user meets them, with the shipped res.xml:
// the status shown whole, every button on the bar without an overflow
// arrow, tooltips while another window is active, and the texts of each
// dialog the menu opens whole, not blank, without "&" marks or design names.
#include <QAccessible>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <fstream>
#include <sstream>

#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/ui/text_fit.h"
#include "recorder/bar_menu_tree.h"
#include "recorder/tests/bar_fixture.h"
#include "recorder/tests/text_faults.h"

namespace {

std::string ShippedResXml() {
  std::ifstream in(std::string(BRV_PROGRAM_DIR) + "/res.xml");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class BarTexts : public bartest::BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    const std::string texts = ShippedResXml();
    ASSERT_FALSE(texts.empty()) << "no res.xml in " << BRV_PROGRAM_DIR;
    program_.dir().Write("res.xml", texts);
    modLanguage::ResetLanguageFile();
  }
  static void Pump(int ms) {
    const uint32_t end = plat::GetTickCount() + ms;
    while (plat::GetTickCount() < end) {
      ui::DoEvents();
      plat::Sleep(10);
    }
  }
  std::string StatusFault() const {
    ui::TextRoom t;
    if (!ui::MeasureText(&bar_->lStatus, t)) return "no status text";
    if (t.Fits()) return "";
    return "\"" + t.text.toStdString() + "\" needs " + std::to_string(t.needed.width()) + "x" +
           std::to_string(t.needed.height()) + " px, has " + std::to_string(t.room.width()) + "x" +
           std::to_string(t.room.height());
  }
};

TEST_F(BarTexts, TheStatusShowsTheCountWithTheLengthAndTheRunningTimeWhole) {
  Open(dir_.File("lesson.qvm"));
  struct Case {
    int items;
    int lengthMs;
    const char* shown;
  } idle[] = {{0, 0, " 0 / 0:00:00"}, {3, 65000, " 3 / 0:01:05"}, {12, 36000000, " 12 / 10:00:00"},
              {120, 359999000, " 120 / 99:59:59"}};
  for (const Case& c : idle) {
    CProjectFile& project = modGlobal::CurrentProject();
    project.IndexItem.clear();
    for (int i = 1; i <= c.items; ++i) project.AddIndex("index " + std::to_string(i), "0", "", "", "", "", false, 0);
    bartest::FakeCore::emptyProject = c.items ? 0 : 1;
    bartest::FakeCore::length = c.lengthMs;
    bar_->SetToolbarStatus();
    EXPECT_EQ(bar_->lStatus.text().toStdString(), c.shown);
    EXPECT_EQ(StatusFault(), "") << c.shown;
  }
  // While recording, the time since the start or the last mark.
  struct Running {
    uint32_t seconds;
    const char* shown;
  } running[] = {{5, " Rec 0:00:05"}, {3599, " Rec 0:59:59"}, {36000, " Rec 10:00:00"}};
  for (const Running& r : running) {
    modGlobal::RecordStartTick = plat::GetTickCount() - r.seconds * 1000;
    bar_->Timer_RecStatus.SetEnabled(true);
    Pump(300);
    bar_->Timer_RecStatus.SetEnabled(false);
    EXPECT_EQ(bar_->lStatus.text().toStdString(), r.shown);
    EXPECT_EQ(StatusFault(), "") << r.shown;
  }
}

// Each visible button lies whole on the bar, none behind an overflow arrow.
std::vector<std::string> HiddenButtons(recorder::frmMainBar& bar) {
  std::vector<std::string> out;
  if (auto* ext = bar.Toolbar1.findChild<QToolButton*>("qt_toolbar_ext_button"); ext && ext->isVisible())
    out.push_back("overflow arrow shown");
  const QRect barRect = bar.rect();
  for (QAction* a : bar.Toolbar1.Buttons()) {
    if (!a->isVisible()) continue;
    QWidget* w = bar.Toolbar1.widgetForAction(a);
    const QRect r = w ? QRect(w->mapTo(&bar, QPoint(0, 0)), w->size()) : QRect();
    if (!w || !w->isVisible() || !barRect.contains(r)) out.push_back(ui::Toolbar::KeyOf(a));
  }
  return out;
}

TEST_F(BarTexts, EveryButtonOfTheBarIsOnItInBothLayouts) {
  Open(dir_.File("lesson.qvm"));
  ASSERT_TRUE(bar_->isVisible());
  Pump(50);
  EXPECT_EQ(HiddenButtons(*bar_), std::vector<std::string>{}) << "idle";
  ASSERT_TRUE(bar_->Toolbar1.Button("dropdown")->isVisible());
  bar_->ShowLayout(true);
  Pump(50);
  EXPECT_EQ(HiddenButtons(*bar_), std::vector<std::string>{}) << "recording";
  bar_->ShowLayout(false);
  Pump(50);
  EXPECT_EQ(HiddenButtons(*bar_), std::vector<std::string>{}) << "idle again";
  formtest::SaveShot(bar_.get(), "frmMainBar");
}

TEST_F(BarTexts, TooltipsShowWhileTheBarIsNotTheActiveWindow) {
  Open(dir_.File("lesson.qvm"));
  // Another program's window has the focus, as while a lecture is recorded.
  QWidget other;
  other.setGeometry(0, 400, 200, 100);
  other.show();
  other.activateWindow();
  Pump(100);
  ASSERT_FALSE(bar_->isActiveWindow());
  QWidget* record = bar_->Toolbar1.widgetForAction(bar_->RecordButton());
  ASSERT_NE(record, nullptr);
  // Through the window system, as the pointer moves.
  ASSERT_NE(bar_->windowHandle(), nullptr);
  QTest::mouseMove(bar_->windowHandle(), record->mapTo(bar_.get(), record->rect().center()));
  const uint32_t end = plat::GetTickCount() + 3000;
  while (!QToolTip::isVisible() && plat::GetTickCount() < end) {
    ui::DoEvents();
    plat::Sleep(20);
  }
  EXPECT_FALSE(bar_->isActiveWindow());
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), "Start recording");
  QToolTip::hideText();
}

TEST_F(BarTexts, TheBarAndTheDialogsOfItsMenuShowTheirTextsWhole) {
  Open(dir_.File("lesson.qvm"));
  EXPECT_EQ(formtest::TextFaults(bar_.get()), std::vector<std::string>{});
  std::vector<std::string> faults, shown;
  onForm = [&](ui::Form& f) {
    shown.push_back(f.Name());
    formtest::SaveShot(&f);
    for (const std::string& s : formtest::TextFaults(&f)) faults.push_back(s);
    return true;
  };
  recorder::BarMenuTree& m = bar_->Menus();
  for (ui::Menu* e : {&m.mnuConfigure, &m.mnuDevice, &m.mnuChangeRes, &m.mnuAbout, &m.mnuAbstract})
    e->Action()->trigger();
  EXPECT_EQ(shown, (std::vector<std::string>{"frmConfig", "frmDevice", "frmChangeRes", "frmAbout", "frmAbstract"}));
  EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace

namespace {

// "key: name" of each button the bar shows, as a screen reader reads it.
std::vector<std::string> ButtonNames(recorder::frmMainBar& bar) {
  std::vector<std::string> out;
  for (QAction* a : bar.Toolbar1.Buttons()) {
    // The status panel lies over its placeholder and is read instead.
    if (!a->isVisible() || ui::Toolbar::KeyOf(a) == "txtStatus") continue;
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(bar.Toolbar1.widgetForAction(a));
    out.push_back(ui::Toolbar::KeyOf(a) + ": " + (i ? i->text(QAccessible::Name).toStdString() : "(none)"));
  }
  return out;
}

}  // namespace

TEST_F(BarTexts, EveryButtonOfTheBarHasAName) {
  Open(dir_.File("lesson.qvm"));
  Pump(50);
  EXPECT_EQ(ButtonNames(*bar_),
            (std::vector<std::string>{"record: Start recording", "audio: Sound recording", "webcam: Camera recording",
                                      "selection: Select the recording area", "dropdown: Menu"}));
  bar_->ShowLayout(true);
  Pump(50);
  EXPECT_EQ(ButtonNames(*bar_), (std::vector<std::string>{"record: Start recording", "whiteboard: Whiteboard",
                                                          "pen: Pen", "cut: Delete the last recording"}));
  bar_->ShowLayout(false);
}
