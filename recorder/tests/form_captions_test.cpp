// Every form that takes its captions from the language file finds a text in
// the shipped res.xml for its title and for each control it localises that a
// user can see: a key the file lacks leaves a blank label or button.  And
// what the user sees of each form, in the font the form chooses as it
// appears: every visible text whole in its control, none blank, no "&" shown
// that was meant as an access key, no menu separator that shows a "-".
// With BRV_FORM_SHOTS naming a folder, each form is saved there as a picture.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appbase/capture_monitor.h"
#include "appbase/display_modes.h"
#include "appbase/frmCapSize.h"
#include "appbase/frmMsgBox.h"
#include "appbase/frmMsgLink.h"
#include "appbase/frmSelectMonitor.h"
#include "appbase/frmStatus.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/msg_box.h"
#include "plat/base/paths.h"
#include "plat/display/fake_display.h"
#include "plat/ui/form.h"
#include "plat/ui/text_fit.h"
#include "recorder/bar_menu_tree.h"
#include "recorder/frmAbstract.h"
#include "recorder/frmEditTitle.h"
#include "recorder/frmMainBar.h"
#include "recorder/tests/text_faults.h"
#include "recording/area/frmAreaSetting.h"
#include "recording/area/frmChangeRes.h"
#include "recording/frmAbout.h"
#include "recording/options/frmConfig.h"
#include "recording/options/frmConfigTemplate.h"
#include "recording/options/frmDevice.h"
#include "recording/options/frmProjectPath.h"
#include "recording/options/frmVolMsg.h"
#include "recording/options/frmVolSetting.h"
#include "shared/projects/frmNewProjDialog.h"
#include "shared/projects/frmNewProject.h"
#include "shared/projects/frmProgress.h"
#include "tests/support/caption_snapshot.h"

namespace {

// The walk below mirrors the one of LoadFormLang: the same controls, keyed
// the same way, so that each blank caption names the entry to add.
bool IsOwnWindow(const QObject* o) {
  auto* w = qobject_cast<const QWidget*>(o);
  return w && w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip;
}

bool BelongsTo(QObject* o, QWidget* form) {
  if (IsOwnWindow(o)) return false;
  for (QObject* p = o->parent(); p; p = p->parent()) {
    if (p == form) return true;
    if (IsOwnWindow(p)) return false;
  }
  return false;
}

using formtest::OnToolbar;

QString TypeOf(QObject* o) {
  QVariant given = o->property("brvType");
  if (given.isValid()) return given.toString();
  if (qobject_cast<QToolBar*>(o)) return "Toolbar";
  if (qobject_cast<QLabel*>(o)) return "Label";
  if (qobject_cast<QCheckBox*>(o)) return "CheckBox";
  if (qobject_cast<QRadioButton*>(o)) return "OptionButton";
  if (qobject_cast<QToolButton*>(o)) return "";
  if (qobject_cast<QAbstractButton*>(o)) return "CommandButton";
  if (qobject_cast<QGroupBox*>(o)) return "Frame";
  if (auto* a = qobject_cast<QAction*>(o)) return OnToolbar(a) ? "" : "Menu";
  if (qobject_cast<QMenu*>(o)) return "Menu";
  return "";
}

bool HasCaption(const QString& type) {
  static const std::set<QString> kTypes = {"ZqLabel",  "OptionButton", "CheckBox",  "Frame",     "Label",        "UniLabel",
                                           "UniCheck", "UniFrame",     "UniOption", "UniButton", "CommandButton"};
  return kTypes.count(type) > 0;
}

QString CaptionOf(QObject* o) {
  if (auto* label = qobject_cast<QLabel*>(o)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(o)) return button->text();
  if (auto* frame = qobject_cast<QGroupBox*>(o)) return frame->title();
  if (auto* menu = qobject_cast<QMenu*>(o)) return menu->title();
  if (auto* action = qobject_cast<QAction*>(o)) return action->text();
  return o->property("Caption").toString();
}

// Controls a form hides for good (stand-ins, measuring labels): they take no
// caption.  Each with the reason it is left out.
struct Exempt {
  const char* key;
  const char* reason;
};

// The caption LoadFormLang sets on each control it localises, by key in
// the form's section, in the order it visits them.
std::vector<std::pair<std::string, QString>> Captions(QWidget* form) {
  std::vector<std::pair<std::string, QString>> out;
  auto add = [&](const QString& key, const QString& caption) { out.emplace_back(key.toStdString(), caption); };
  add(form->objectName(), form->windowTitle());
  for (QObject* o : form->findChildren<QObject*>()) {
    if (!BelongsTo(o, form)) continue;
    const QString type = TypeOf(o);
    if (type == "Toolbar") {
      if (auto* bar = qobject_cast<QToolBar*>(o))
        for (QAction* a : bar->actions()) {
          if (a->isSeparator()) continue;
          QString key = a->property("Key").toString();
          if (key.isEmpty()) key = a->objectName();
          if (!key.isEmpty()) add("Toolbar" + key, a->text());
        }
      continue;
    }
    const QString name = o->objectName();
    if (name.isEmpty() || name.startsWith("qt_")) continue;
    if (type == "Menu") {
      auto* a = qobject_cast<QAction*>(o);
      if (a && (a->isSeparator() || a->text() == "-")) continue;
      add(name, CaptionOf(o));
    } else if (HasCaption(type)) {
      add(name, CaptionOf(o));
    }
  }
  return out;
}

// "section/key" of every blank caption of form, leaving out the exempt keys.
std::vector<std::string> BlankCaptions(QWidget* form, const std::vector<Exempt>& exempt) {
  const std::string section = form->objectName().toStdString();
  std::set<std::string> skip;
  for (const Exempt& e : exempt) skip.insert(e.key);
  std::vector<std::string> blank;
  for (const auto& [key, caption] : Captions(form))
    if (caption.trimmed().isEmpty() && !skip.count(key) &&
        std::find(blank.begin(), blank.end(), section + "/" + key) == blank.end())
      blank.push_back(section + "/" + key);
  return blank;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& k : v) s += "\n  " + k;
  return s;
}

// The language file of the build's program folder, read afresh.
class FormCaptions : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::OverrideProgramFolder(BRV_PROGRAM_DIR);
    modLanguage::ResetLanguageFile();
    ASSERT_NE(modLanguage::GetLangText("frmMsgBox", "cmdOK", "\x01"), "\x01")
        << "no res.xml in " << BRV_PROGRAM_DIR;
  }
  void TearDown() override {
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
    plat::display::UseDisplay(nullptr);
  }
  // One monitor at 1024x768 that can also run 1366x768 and 1920x1080, for
  // the forms that lay out their choices of resolution as they load.
  static void UseMonitor() {
    namespace pd = plat::display;
    pd::FakeMonitor m;
    m.deviceName = "DISPLAY1";
    m.rect = {0, 0, 1024, 768};
    m.primary = true;
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1366, 768}, std::pair{1024, 768}})
      m.modes.push_back({w, h, 32, 60});
    m.current = {1024, 768, 32, 60};
    pd::UseDisplay(std::make_unique<pd::FakeDisplay>(std::vector<pd::FakeMonitor>{m}));
    modGlobal::CaptureMonitor = modGlobal::MonitorFromPoint(0, 0);
    modGlobal::CaptureMode = 0;
    modGlobal::MaxModeWidth = 1920, modGlobal::MaxModeHeight = 1080;
    modGlobal::RecommendedWidth = 1366, modGlobal::RecommendedHeight = 768;
  }

  // Localises the form as its load does (or runs load, when given), then
  // lists the blank captions.
  enum class Layout { AsDesigned, ByLoad };
  void ExpectCaptions(QWidget& form, const std::vector<Exempt>& exempt = {},
                      const std::function<void()>& load = {}, Layout layout = Layout::AsDesigned) {
    const testsupport::CaptionSnapshot design(&form);
    if (load)
      load();
    else
      modLanguage::LoadFormLang(&form);
    // A text the form was drawn with is never lost to a key the file lacks.
    const std::vector<std::string> lost = design.Blanked();
    EXPECT_TRUE(lost.empty()) << "texts gone blank by the load:" << Join(lost);
    const auto captions = Captions(&form);
    for (const Exempt& e : exempt)
      EXPECT_TRUE(std::any_of(captions.begin(), captions.end(), [&](const auto& c) { return c.first == e.key; }))
          << form.objectName().toStdString() << " has no localised control " << e.key << " (" << e.reason << ")";
    const std::vector<std::string> blank = BlankCaptions(&form, exempt);
    EXPECT_TRUE(blank.empty()) << "res.xml lacks the captions (section/key):" << Join(blank);
    if (layout == Layout::ByLoad) return;
    // The font the form takes as it appears (Form::Show).
    ui::FitFormFont(&form);
    formtest::SaveShot(&form);
    std::vector<QString> blankOk;
    for (const Exempt& e : exempt) blankOk.push_back(e.key);
    const std::vector<std::string> faults = formtest::TextFaults(&form, blankOk);
    EXPECT_TRUE(faults.empty()) << "texts a user cannot read whole:" << Join(faults);
  }
};

}  // namespace

TEST_F(FormCaptions, NewProject) {
  frmNewProject f;
  ExpectCaptions(f, {{"lTestLen", "hidden, measures the width of a text"},
                     {"lProj", "lists the recent projects, written at load"},
                     {"lMan", "the guide links, written at load from quickStart and onlineTutor"}});
}

TEST_F(FormCaptions, NewProjDialog) {
  frmNewProjDialog f;
  ExpectCaptions(f, {{"ToolbarBack", "picture button, named by its tooltip ToolTipBack"},
                     {"ToolbarUp", "picture button, named by its tooltip ToolTipUp"},
                     {"ToolbarNew", "picture button, named by its tooltip ToolTipNew"},
                     {"ToolbarView", "picture button, named by its tooltip ToolTipView"},
                     {"lProjExt", "shows the file extension, written at load"}});
}

TEST_F(FormCaptions, VolMsg) {
  recorder::frmVolMsg f;
  ExpectCaptions(f);
}

TEST_F(FormCaptions, Config) {
  recorder::frmConfig f(appbase::ProjectSession::Program());
  ExpectCaptions(f);
}

TEST_F(FormCaptions, Device) {
  recorder::frmDevice f(appbase::ProjectSession::Program());
  // Its load lays the dialog out for the devices it finds: the bar's walk
  // (bar_texts_test) checks its texts as it is shown.
  ExpectCaptions(f, {{"lVideoMsg", "hidden until it shows the camera's state, written by the form"}}, {},
                 Layout::ByLoad);
}

TEST_F(FormCaptions, ProjectPath) {
  recorder::frmProjectPath f("/tmp");
  ExpectCaptions(f, {{"lCurProjectPath", "shows the chosen project path, written at load"},
                     {"lCurDefaultProjectFolder", "shows the chosen folder, written at load"}});
}

TEST_F(FormCaptions, VolSetting) {
  recorder::frmVolSetting f;
  ExpectCaptions(f);
}

TEST_F(FormCaptions, ConfigTemplate) {
  recorder::frmConfigTemplate f(appbase::ProjectSession::Program());
  ExpectCaptions(f);
}

TEST_F(FormCaptions, AreaSetting) {
  frmAreaSetting f(appbase::ProjectSession::Program());
  ExpectCaptions(f);
}

TEST_F(FormCaptions, ChangeRes) {
  UseMonitor();
  frmChangeRes f;
  // Its load writes the sizes into the choices and lays them out.
  ExpectCaptions(f, {{"lTestLen", "hidden, measures the width of a text"}}, [&] { f.Load(); });
  f.Unload();
}

TEST_F(FormCaptions, EditTitle) {
  recorder::frmEditTitle f(appbase::ProjectSession::Program());
  ExpectCaptions(f);
}

TEST_F(FormCaptions, About) {
  recorder::frmAbout f;
  ExpectCaptions(f);
}

TEST_F(FormCaptions, Abstract) {
  recorder::frmAbstract f(appbase::ProjectSession::Program());
  ExpectCaptions(f);
}

TEST_F(FormCaptions, MainBar) {
  recorder::frmMainBar f(appbase::ProjectSession::Program());
  // The bar's menu entries keep their own captions when the file has none.
  ExpectCaptions(f,
                 {{"frmMainBar", "the bar's load names its window itself"},
                  {"Toolbarrecord", "picture button, named by its tooltip record_tooltip"},
                  {"ToolbartxtStatus", "place of the status panel, which covers it"},
                  {"Toolbaraudio", "picture button, named by its tooltip audio_tooltip"},
                  {"Toolbarwebcam", "picture button, named by its tooltip webcam_tooltip"},
                  {"Toolbarwhiteboard", "picture button, named by its tooltip whiteboard_tooltip"},
                  {"Toolbarpen", "picture button, named by its tooltip pen_tooltip"},
                  {"Toolbarcut", "picture button, named by its tooltip cut_tooltip"},
                  {"Toolbarselection", "picture button, named by its tooltip selection_tooltip"},
                  {"Toolbardropdown", "picture button that opens the menu"},
                  {"lStatus", "shows the recording's count and time, written by the bar"}},
                 [&] {
                   modLanguage::LoadFormLang(&f);
                   f.Menus().KeepCaptionsWithoutText();
                 });
}

TEST_F(FormCaptions, MsgLink) {
  // Its texts come from the caller and from frmMsgBox: run its own load.
  modMsgBox::LinkMsgText = "See the help page:";
  modMsgBox::LinkMsgLink = "https://example.com/help";
  modMsgBox::LinkMsgTitle = "Help";
  frmMsgLink f;
  ExpectCaptions(f, {}, [&] { f.Load(); });
  f.Unload();
}

TEST_F(FormCaptions, LargeCapSize) {
  UseMonitor();
  // The program keeps one of each of these for its whole run.
  frmLargeCapSize& f = LargeCapSizeForm();
  ExpectCaptions(f, {{"lTestLen", "hidden, measures the width of a text"}}, [&] { f.Load(); });
  f.Unload();
}

TEST_F(FormCaptions, DiffCapSize) {
  UseMonitor();
  // From the presentation program the size to offer is the recommended one.
  modGlobal::HostMode = "PPT";
  frmDiffCapSize f(appbase::ProjectSession::Program());
  ExpectCaptions(f, {{"lTestLen", "hidden, measures the width of a text"}}, [&] { f.Load(); });
  EXPECT_TRUE(f.optOriRes.isVisibleTo(&f));
  f.Unload();
  modGlobal::HostMode.clear();
}

TEST_F(FormCaptions, MsgBox) {
  frmMsgBox f;
  ExpectCaptions(f, {{"frmMsgBox", "the title comes from the caller"}, {"lMsg", "the message comes from the caller"}});
}

TEST_F(FormCaptions, SelectMonitor) {
  // Shown only where there are two monitors to choose from.
  namespace pd = plat::display;
  std::vector<pd::FakeMonitor> monitors(2);
  for (int i = 0; i < 2; ++i) {
    monitors[i].deviceName = "DISPLAY" + std::to_string(i + 1);
    monitors[i].rect = {i * 1920, 0, i * 1920 + 1920, 1080};
    monitors[i].primary = i == 0;
    monitors[i].modes = {{1920, 1080, 32, 60}};
    monitors[i].current = {1920, 1080, 32, 60};
  }
  pd::UseDisplay(std::make_unique<pd::FakeDisplay>(monitors));
  ASSERT_TRUE(modGlobal::EnumMonitors());
  frmSelectMonitor f(appbase::ProjectSession::Program());
  ExpectCaptions(f, {{"LblMonitors", "white box behind the monitor pictures, without text"},
                     {"lblSelectedMonitor", "red box around the chosen monitor, without text"},
                     {"lblSelectMonitor", "yellow box around the pointed monitor, without text"},
                     {"lblMonitorRes", "each monitor's size, written by the layout"}},
                 [&] { f.Load(); });
  f.Unload();
}

TEST_F(FormCaptions, Status) {
  ExpectCaptions(StatusForm(), {{"frmStatus", "no title bar"}, {"Label2", "green panel behind the status line"}});
}

TEST_F(FormCaptions, Progress) {
  // Its texts come from the job that shows it.
  frmProgress f;
  ExpectCaptions(f, {}, [&] { f.Init("Progress", "Converting the recording ..."); });
}

namespace {

// Escape as a user presses it: at the widget that has the focus.
void PressEscape(QWidget* form) {
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != form) target = form;
  QTest::keyClick(target, Qt::Key_Escape);
}

// Shows the form as its program does and presses Escape once it shows;
// true when that closed it.
bool EscapeCloses(ui::Form& f, bool modal) {
  bool closed = false;
  auto press = [&] {
    PressEscape(&f);
    closed = !f.IsLoaded();
    if (f.IsLoaded()) f.Unload();
  };
  if (modal) {
    QTimer::singleShot(0, &f, press);
    f.Show(true);
  } else {
    f.Show(false);
    press();
  }
  return closed;
}

}  // namespace

// Each dialog with a Cancel, Exit or Close button closes with Escape as that
// button does.
TEST_F(FormCaptions, EscapeClosesEachDialog) {
  UseMonitor();
  struct Row {
    const char* what;
    std::function<bool()> run;
  };
  const Row rows[] = {
      {"Capture Resolution (large area)", [] { return EscapeCloses(LargeCapSizeForm(), true); }},
      {"Capture Resolution (other size)",
       [] {
         frmDiffCapSize f(appbase::ProjectSession::Program());
         return EscapeCloses(f, true);
       }},
      {"Area Setting",
       [] {
         frmAreaSetting f(appbase::ProjectSession::Program());
         return EscapeCloses(f, false);
       }},
      {"Change Resolution",
       [] {
         frmChangeRes f;
         return EscapeCloses(f, true);
       }},
      {"Abstract",
       [] {
         recorder::frmAbstract f(appbase::ProjectSession::Program());
         return EscapeCloses(f, true);
       }},
  };
  for (const Row& r : rows) EXPECT_TRUE(r.run()) << r.what << " stays after Escape";
}
