#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "plat/ui/app.h"
#include "shared/projects/ZqProgCtrl.h"
#include "shared/projects/frmProgress.h"

namespace {

constexpr uint32_t kGreen = 0x80FF80;  // red 128, green 255, blue 128 in 0x00BBGGRR
constexpr uint32_t kRed = 0x8080FF;

class ProgCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    ctl.resize(103, 12);
    ctl.SetForeColor(kGreen);
    ctl.SetBorderColor(kRed);
    ctl.SetBackColor(0xFFFFFF);
    ctl.set_value(0);
  }
  // Colour of the picture in row 5 at column x: 'f' fill, 'c' cursor, 'b' border, '.' background.
  char At(int x) {
    const QColor c = ctl.Picture().pixelColor(x, 5);
    if (c == QColor(0, 0, 0)) return 'c';
    if (c == ZqProgCtrl::ToQColor(kGreen)) return 'f';
    if (c == ZqProgCtrl::ToQColor(kRed)) return 'b';
    return '.';
  }
  void Release(Qt::MouseButton button, int x) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, 5), QPointF(x, 5), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&ctl, &e);
  }
  struct App {
    App() { ui::EnsureApplication(); }
  } app_;  // before the control
  ZqProgCtrl ctl;
};

TEST_F(ProgCtrlTest, DrawsTheBarAndTheCursorWhereTheValueEnds) {
  struct Case {
    float value;
    int cursor;  // column of the cursor line; -1 when left of the area
    int lastFill;  // last filled column; 0 when none
  };
  const Case cases[] = {{0.5f, 51, 50}, {0.0f, 1, 0}, {1.0f, 101, 100}, {-0.2f, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ctl.set_value(c.value);
    EXPECT_EQ(At(0), 'b');
    EXPECT_EQ(At(102), 'b');
    for (int x = 1; x <= 101; ++x) {
      const char expected = x == c.cursor ? 'c' : (x <= c.lastFill ? 'f' : '.');
      ASSERT_EQ(At(x), expected) << "column " << x;
    }
  }
}

TEST_F(ProgCtrlTest, ValueIsClampedAboveOnly) {
  ctl.set_value(1.5f);
  EXPECT_EQ(ctl.value(), 1.0f);
  ctl.set_value(-0.2f);
  EXPECT_EQ(ctl.value(), -0.2f);
}

TEST_F(ProgCtrlTest, LeftReleasePicksTheValueUnderThePointer) {
  int changes = 0;
  ctl.ValueChange = [&changes] { ++changes; };
  Release(Qt::LeftButton, 1);
  EXPECT_EQ(changes, 0) << "already 0";
  Release(Qt::LeftButton, 101);
  EXPECT_EQ(ctl.value(), 1.0f);
  EXPECT_EQ(changes, 1);
  Release(Qt::LeftButton, 200);
  EXPECT_EQ(changes, 1) << "same value: no event";
  Release(Qt::RightButton, 51);
  EXPECT_EQ(ctl.value(), 1.0f);
  Release(Qt::LeftButton, 51);
  EXPECT_FLOAT_EQ(ctl.value(), 0.5f);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(ctl.FractionAt(1), 0.0f);
  EXPECT_EQ(ctl.FractionAt(100), 0.99f);
}

TEST_F(ProgCtrlTest, BackColourAloneKeepsTheOldPicture) {
  ctl.set_value(0.5f);
  ctl.SetBackColor(0x0000FF);
  EXPECT_EQ(At(80), '.');
  EXPECT_EQ(ctl.Picture().pixelColor(80, 5), QColor(255, 255, 255));
  ctl.set_value(0.5f);
  EXPECT_EQ(ctl.Picture().pixelColor(80, 5), QColor(255, 0, 0));
}

TEST_F(ProgCtrlTest, PropertiesRoundTripWithDefaults) {
  ZqProgCtrl::PropertyBag bag;
  ctl.set_value(0.25f);
  ctl.SetEnabled(false);
  EXPECT_TRUE(ctl.Changed());
  ctl.WriteProperties(bag);
  EXPECT_FALSE(ctl.Changed());
  ZqProgCtrl other;
  other.ReadProperties(bag);
  EXPECT_EQ(other.ForeColor(), kGreen);
  EXPECT_EQ(other.BorderColor(), kRed);
  EXPECT_EQ(other.BackColor(), 0xFFFFFFu);
  EXPECT_FALSE(other.Enabled());
  EXPECT_FLOAT_EQ(other.value(), 0.25f);
  other.ReadProperties({{"Value", "junk"}});
  EXPECT_EQ(other.ForeColor(), ZqProgCtrl::kHighlight);
  EXPECT_EQ(other.BackColor(), ZqProgCtrl::kWindowBackground);
  EXPECT_EQ(other.BorderColor(), ZqProgCtrl::kWindowText);
  EXPECT_TRUE(other.Enabled());
  EXPECT_EQ(other.value(), 0.0f);
}

TEST(ProgressDialog, RefusesToCloseUntilFinished) {
  ui::EnsureApplication();
  frmProgress f;
  f.Init("Saving", "Step 1");
  f.Show(false);
  f.ProgBar.SetValue(40);
  EXPECT_FALSE(f.close()) << "the close box while the job runs";
  EXPECT_FALSE(f.Unload());
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_TRUE(f.isVisible());
  f.Finish();
  EXPECT_TRUE(f.Unload());
  EXPECT_FALSE(f.IsLoaded());
  f.Init("Importing", "Reading");
  EXPECT_EQ(f.ProgBar.Value(), 0);
  EXPECT_EQ(f.Caption(), "Importing");
  EXPECT_EQ(f.lStatus.Caption(), "Reading");
  EXPECT_FALSE(f.Finished());
  f.Show(false);
  EXPECT_FALSE(f.Unload());
  f.Finish();
  EXPECT_TRUE(f.Unload());
}

}  // namespace
