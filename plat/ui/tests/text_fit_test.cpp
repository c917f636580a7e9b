// Captions and the room their controls give them: the access-key rule of
// captions, the measure of a cut-off text and the form font that fits.
#include "plat/ui/text_fit.h"

#include <gtest/gtest.h>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

namespace {

constexpr const char* kLong = "A caption far longer than its small control";

TEST(TextFit, AccessKeyMarksAreNotShown) {
  struct Case {
    const char* caption;
    const char* shown;
  } cases[] = {
      {"&OK", "OK"},          {"Save && Exit", "Save & Exit"}, {" &1.  lesson", " 1.  lesson"},
      {"a&&&b", "a&b"},       {"end&", "end"},                 {"", ""},
      {"no marks", "no marks"}, {"&&&&", "&&"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::ShownText(c.caption).toStdString(), c.shown) << c.caption;
}

TEST(TextFit, LabelsShowTheirCaptionWithTheAccessKeyRule) {
  ui::Form f("frmLabels");
  ui::Label l(&f, "lWidth");
  l.SetCaption("&Width && height");
  EXPECT_EQ(l.text().toStdString(), "Width & height");
  EXPECT_EQ(l.Caption(), "&Width && height");
  EXPECT_EQ(ui::CaptionOf(&l), "&Width && height");
  // A label of outside text shows it as it stands.
  l.SetUseMnemonic(false);
  EXPECT_EQ(l.text().toStdString(), "&Width && height");
  l.SetUseMnemonic(true);
  ui::SetCaptionOf(&l, "R&&D");
  EXPECT_EQ(l.text().toStdString(), "R&D");
  // Text set past the caption is the caption then.
  l.setText("plain");
  EXPECT_EQ(l.Caption(), "plain");
}

// Each kind of captioned control, once too small for its text and once
// wide enough.
TEST(TextFit, ACaptionWiderOrTallerThanItsControlIsCutOff) {
  ui::Form f("frmMeasure");
  ui::Label label(&f, "lLabel");
  label.setWordWrap(false);
  ui::Label wrapped(&f, "lWrapped");  // wraps, as labels do by default
  ui::CommandButton button(&f, "cmdButton");
  ui::CheckBox check(&f, "chkCheck");
  ui::OptionButton option(&f, "optOption");
  ui::Frame frame(&f, "frameFrame");
  const QFontMetrics fm(f.font());
  const int textW = fm.horizontalAdvance(kLong), lineH = fm.height();
  struct Case {
    QWidget* control;
    QString caption;
    QSize small, large;
  } cases[] = {
      {&label, kLong, {textW / 2, lineH + 4}, {textW + 10, lineH + 4}},
      {&label, "two\nlines", {textW, lineH + 2}, {textW, 2 * lineH + 4}},
      {&wrapped, kLong, {textW / 2, lineH + 2}, {textW / 2, 4 * lineH}},
      {&button, kLong, {textW / 2, 26}, {textW + 20, 26}},
      {&check, kLong, {textW, lineH + 2}, {textW + 40, lineH + 4}},
      {&option, kLong, {textW / 2, lineH + 2}, {textW + 40, lineH + 4}},
      {&frame, kLong, {textW / 2, 60}, {textW + 40, 60}},
  };
  // A hidden box gets its resize as it shows: break its caption for the new size now.
  auto resize = [](QWidget* w, QSize s) {
    w->resize(s);
    if (auto* k = dynamic_cast<ui::CheckBox*>(w)) k->Rewrap();
    if (auto* o = dynamic_cast<ui::OptionButton*>(w)) o->Rewrap();
  };
  for (const Case& c : cases) {
    ui::SetCaptionOf(c.control, c.caption.toStdString());
    ui::TextRoom t;
    resize(c.control, c.small);
    ASSERT_TRUE(ui::MeasureText(c.control, t)) << c.control->objectName().toStdString();
    EXPECT_FALSE(t.Fits()) << c.control->objectName().toStdString() << " " << c.caption.toStdString();
    resize(c.control, c.large);
    ASSERT_TRUE(ui::MeasureText(c.control, t));
    EXPECT_TRUE(t.Fits()) << c.control->objectName().toStdString() << " " << c.caption.toStdString() << " needs "
                          << t.needed.width() << "x" << t.needed.height() << " in " << t.room.width() << "x"
                          << t.room.height();
  }
  // Edit boxes and pictures show no caption of their own.
  ui::TextBox box(&f, "txtBox");
  ui::PictureBox picture(&f, "picBox");
  ui::TextRoom t;
  EXPECT_FALSE(ui::MeasureText(&box, t));
  EXPECT_FALSE(ui::MeasureText(&picture, t));
}

double PointSize(const QWidget& w) { return w.font().pointSizeF(); }

TEST(TextFit, TheFormTakesTheLargestDesignedOrSmallerSizeAtWhichEveryCaptionFits) {
  ui::Form f("frmFit");
  QFont designed = f.font();
  designed.setPointSizeF(12);
  f.setFont(designed);
  ui::Label fits(&f, "lShort");
  fits.SetCaption("OK");
  fits.setGeometry(0, 0, 200, 40);
  ui::CheckBox tight(&f, "chkTight");
  tight.SetCaption(kLong);
  // Room for the caption at about 8.5 points.
  tight.setGeometry(0, 40, QFontMetrics(designed).horizontalAdvance(kLong) * 8 / 12 + 24, 30);
  ui::Label hidden(&f, "lHidden");
  hidden.SetCaption(kLong);
  hidden.setGeometry(0, 80, 10, 10);
  hidden.hide();

  ui::FitFormFont(&f);
  const double chosen = PointSize(f);
  EXPECT_LT(chosen, 12.0);
  EXPECT_GE(chosen, 7.0);
  ui::TextRoom t;
  ASSERT_TRUE(ui::MeasureText(&tight, t));
  EXPECT_TRUE(t.Fits());
  // Half a point more would cut it: the largest size that fits was taken.
  QFont larger = f.font();
  larger.setPointSizeF(chosen + 0.5);
  tight.setFont(larger);
  ASSERT_TRUE(ui::MeasureText(&tight, t));
  EXPECT_FALSE(t.Fits());
  tight.setFont(QFont());
  tight.setAttribute(Qt::WA_SetFont, false);

  // Wider room later: fitting again goes back up to the designed size, no further.
  tight.setGeometry(0, 40, 2000, 30);
  ui::FitFormFont(&f);
  EXPECT_EQ(PointSize(f), 12.0);
  EXPECT_EQ(PointSize(tight), 12.0);

  // A caption that fits at no size leaves the smallest size.
  tight.setGeometry(0, 40, 30, 30);
  ui::FitFormFont(&f);
  EXPECT_EQ(PointSize(f), ui::kSmallestFitPointSize);
}

TEST(TextFit, AFormShownTakesTheFittingFont) {
  ui::Form f("frmShown");
  QFont designed = f.font();
  designed.setPointSizeF(14);
  f.setFont(designed);
  ui::CommandButton b(&f, "cmdOK");
  b.SetCaption("Apply these settings");
  b.setGeometry(0, 0, QFontMetrics(designed).horizontalAdvance("Apply these settings") / 2 + 20, 30);
  f.Show();
  ui::TextRoom t;
  ASSERT_TRUE(ui::MeasureText(&b, t));
  EXPECT_TRUE(t.Fits());
  EXPECT_LT(PointSize(f), 14.0);
  f.Unload();
}

TEST(TextFit, OnlyTheFormsOwnVisibleCaptionsAreWalked) {
  ui::Form f("frmOwner");
  ui::Label shown(&f, "lShown");
  shown.SetCaption("shown");
  ui::Label hidden(&f, "lHidden");
  hidden.hide();
  ui::Frame frame(&f, "frameBox");
  ui::Label inFrame(&f, "lInFrame", "Label", &frame);
  ui::TextBox box(&f, "txtBox");
  ui::Label outside(&f, "lOutside", "Label", &frame);  // beyond the frame's bottom: hidden by it
  outside.SetCaption("cut away");
  frame.setGeometry(0, 0, 100, 50);
  outside.setGeometry(5, 60, 80, 20);
  ui::Form owned("frmOwned", &f);
  ui::Label other(&owned, "lOther");
  std::vector<std::string> names;
  for (const QWidget* w : ui::CaptionedControls(&f)) names.push_back(w->objectName().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"lShown", "frameBox", "lInFrame"}));
}

}  // namespace

namespace {

// A caption too long for one line goes onto the next where the box is tall
// enough, as the forms were designed for; the caption stays as set.
TEST(TextFit, CheckAndOptionBoxesBreakALongCaptionWhereTheyAreTallEnough) {
  ui::Form f("frmWrap");
  ui::CheckBox check(&f, "chkPrompt");
  ui::OptionButton option(&f, "optMode");
  const QFontMetrics fm(f.font());
  const char* caption = "Don't prompt this dialog next time";
  const int half = fm.horizontalAdvance(caption) / 2 + 40;
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{&check, &option}) {
    const std::string name = b->objectName().toStdString();
    ui::SetCaptionOf(b, caption);
    b->resize(half, fm.lineSpacing() * 2 + 8);
    ui::FitFormFont(&f);  // the font as the form appears: unchanged, it fits
    EXPECT_TRUE(b->text().contains('\n')) << name;
    EXPECT_EQ(ui::CaptionOf(b), caption) << name;
    ui::TextRoom t;
    ASSERT_TRUE(ui::MeasureText(b, t));
    EXPECT_TRUE(t.Fits()) << name;
    EXPECT_EQ(f.font().pointSizeF(), QFont().pointSizeF()) << name;
    // One line high: no second line to go to.
    b->resize(half, fm.lineSpacing() + 2);
    if (auto* k = dynamic_cast<ui::CheckBox*>(b)) k->Rewrap();
    if (auto* o = dynamic_cast<ui::OptionButton*>(b)) o->Rewrap();
    EXPECT_FALSE(b->text().contains('\n')) << name;
    ASSERT_TRUE(ui::MeasureText(b, t));
    EXPECT_FALSE(t.Fits()) << name;
    b->hide();
  }
}

}  // namespace

namespace {

// A control that runs out of its frame or window is cut where they end.
TEST(TextFit, TheContainersOfAControlCutItsRoom) {
  ui::Form f("frmClip");
  f.resize(300, 200);
  ui::Frame frame(&f, "frameBox");
  frame.setGeometry(10, 10, 200, 80);
  ui::OptionButton inside(&f, "optInside", "OptionButton", &frame);
  inside.SetCaption("Short");
  const int w = QFontMetrics(inside.font()).horizontalAdvance("Short") + 40;
  inside.setGeometry(20, 20, w, 24);
  ui::TextRoom t;
  ASSERT_TRUE(ui::MeasureText(&inside, t));
  EXPECT_TRUE(t.Fits());
  inside.move(200 - w / 2, 20);  // half of it past the frame's right edge
  ASSERT_TRUE(ui::MeasureText(&inside, t));
  EXPECT_FALSE(t.Fits());
  ui::Label label(&f, "lEdge");
  label.SetCaption("Short");
  label.setGeometry(300 - w / 3, 150, w, 24);  // past the window's edge
  ASSERT_TRUE(ui::MeasureText(&label, t));
  EXPECT_FALSE(t.Fits());
}

}  // namespace
