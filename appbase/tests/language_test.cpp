#include "appbase/language.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QWidget>

#include "plat/base/paths.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/menu.h"
#include "plat/ui/toolbar.h"
#include "qt_app.h"
#include "temp_dir.h"

namespace {

const char* kResXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<lang>
  <section name="frmcommon"><t name="msgA">lower-case section</t></section>
  <section name="frmCommon">
    <t name="msgTwoLines">first\nsecond</t>
    <t name="msgProduct">Welcome to %p</t>
    <t name="msgDup">first wins</t>
    <t name="msgDup">second</t>
  </section>
  <section name="frmCommon"><t name="msgOnlySecond">never found</t></section>
  <form name="frmTest">
    <t name="frmTest">Test Window</t>
    <t name="lTitle">Title:</t>
    <t name="cmdOK">OK</t>
    <t name="chkPrompt">Do not ask again</t>
    <t name="optA">Option A</t>
    <t name="frameBox">Settings</t>
    <t name="mnuFile">File</t>
    <t name="mnuOpen">Open...</t>
    <t name="ToolbarRecord">Record</t>
    <t name="txtName">must not reach a text box</t>
  </form>
</lang>)";

class ProgramFolder {
 public:
  explicit ProgramFolder(const char* resXml) {
    if (resXml) dir_.Write("res.xml", resXml);
    plat::OverrideProgramFolder(dir_.path());
    modLanguage::ResetLanguageFile();
  }
  ~ProgramFolder() {
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
  }

 private:
  testsupport::TempDir dir_;
};

}  // namespace

TEST(Language, LookupRules) {
  ProgramFolder folder(kResXml);
  using modLanguage::GetLangText;
  struct Case {
    const char *section, *key, *def, *expect;
  } cases[] = {
      {"frmCommon", "msgTwoLines", "", "first\r\nsecond"},
      {"frmCommon", "msgProduct", "", "Welcome to Quorvel"},
      {"frmCommon", "missing", "Default %p\\n", "Default Quorvel\\n"},
      {"frmCommon", "missing", "", ""},
      {"frmCommon", "msgA", "dflt", "dflt"},  // sections match case-sensitively
      {"frmcommon", "msgA", "dflt", "lower-case section"},
      {"frmCommon", "msgDup", "", "first wins"},
      {"frmCommon", "msgOnlySecond", "dflt", "dflt"},  // only the first same-named section is searched
      {"nosuch", "msgDup", "x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetLangText(c.section, c.key, c.def), c.expect) << c.section << "/" << c.key;
}

TEST(Language, MissingOrBrokenFileGivesDefaults) {
  const char* broken[] = {nullptr, "", "<lang><section name=\"frmCommon\"><t name=\"a\">x</section>",
                          "\xFF\xFE\x00garbage", "<lang>text first<section name=\"frmCommon\"><t name=\"a\">x</t></section></lang>"};
  for (const char* res : broken) {
    ProgramFolder folder(res);
    EXPECT_EQ(modLanguage::GetLangText("frmCommon", "a", "%p default"), "Quorvel default") << (res ? res : "(none)");
  }
}

TEST(Language, LoadFormLangFillsCaptionsOfAnOffscreenForm) {
  TestApp();
  ProgramFolder folder(kResXml);
  QWidget form;
  form.setObjectName("frmTest");
  auto* label = new QLabel("old", &form);
  label->setObjectName("lTitle");
  auto* ok = new QPushButton("old", &form);
  ok->setObjectName("cmdOK");
  auto* check = new QCheckBox("old", &form);
  check->setObjectName("chkPrompt");
  auto* opt = new QRadioButton("old", &form);
  opt->setObjectName("optA");
  auto* frame = new QGroupBox("old", &form);
  frame->setObjectName("frameBox");
  auto* noKey = new QLabel("old", &form);
  noKey->setObjectName("lNoKey");
  auto* edit = new QLineEdit("typed", &form);
  edit->setObjectName("txtName");
  auto* bar = new QMenuBar(&form);
  QMenu* file = bar->addMenu("old");
  file->setObjectName("mnuFile");
  QAction* open = file->addAction("old");
  open->setObjectName("mnuOpen");
  QAction* sep = file->addAction("-");
  sep->setObjectName("mnuSep");
  QAction* missing = file->addAction("old");
  missing->setObjectName("mnuMissing");
  auto* toolbar = new QToolBar(&form);
  QAction* rec = toolbar->addAction("old");
  rec->setProperty("Key", "Record");
  // The form framework's type names decide over the widget class.
  auto* uniLabel = new QLabel("old", &form);
  uniLabel->setObjectName("optA");
  uniLabel->setProperty("brvType", "UniLabel");
  auto* picture = new QLabel("old", &form);
  picture->setObjectName("lTitle");
  picture->setProperty("brvType", "PictureBox");

  modLanguage::LoadFormLang(&form);

  EXPECT_EQ(form.windowTitle(), "Test Window");
  EXPECT_EQ(label->text(), "Title:");
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(check->text(), "Do not ask again");
  EXPECT_EQ(opt->text(), "Option A");
  EXPECT_EQ(frame->title(), "Settings");
  EXPECT_EQ(noKey->text(), "old");       // a missing key keeps the design caption
  EXPECT_EQ(edit->text(), "typed");      // text boxes are not localised
  EXPECT_EQ(file->title(), "File");
  EXPECT_EQ(open->text(), "Open...");
  EXPECT_EQ(sep->text(), "-");           // separators keep their caption
  EXPECT_EQ(missing->text(), "old");
  EXPECT_EQ(rec->text(), "Record");      // toolbar button by its Key
  EXPECT_EQ(uniLabel->text(), "Option A");
  EXPECT_EQ(picture->text(), "old");
  EXPECT_EQ(file->menuAction()->text(), "File");
}

// A form keeps what it was drawn with rather than going blank: a language
// file that lacks a text must not empty the label that shows it.
TEST(Language, WithoutResXmlEveryCaptionKeepsItsDesignText) {
  TestApp();
  ProgramFolder folder(nullptr);
  QWidget form;
  form.setObjectName("frmTest");
  form.setWindowTitle("old");
  auto* label = new QLabel("old", &form);
  label->setObjectName("lTitle");
  auto* separator = new QLabel(":", &form);
  separator->setObjectName("Label1");
  modLanguage::LoadFormLang(&form);
  EXPECT_EQ(form.windowTitle(), "old");
  EXPECT_EQ(label->text(), "old");
  EXPECT_EQ(separator->text(), ":");
}

TEST(Language, LoadFormLangOnAFrameworkForm) {
  TestApp();
  ProgramFolder folder(kResXml);
  ui::Form form("frmTest");
  auto* label = new ui::Label(&form, "lTitle", "UniLabel");
  auto* ok = new ui::CommandButton(&form, "cmdOK");
  auto* name = new ui::TextBox(&form, "txtName");
  name->setText("typed");
  auto* file = new ui::Menu(&form, "mnuFile", "old");
  auto* open = new ui::Menu(&form, "mnuOpen", "old", file);
  auto* sep = new ui::Menu(&form, "mnuSep", "-", file);
  auto* bar = new ui::Toolbar(&form, "Toolbar1");
  QAction* rec = bar->AddButton("Record", "old");

  modLanguage::LoadFormLang(&form);

  EXPECT_EQ(form.windowTitle(), "Test Window");
  EXPECT_EQ(label->text(), "Title:");
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(name->text(), "typed");
  EXPECT_EQ(file->Caption(), "File");
  EXPECT_EQ(open->Caption(), "Open...");
  EXPECT_EQ(sep->Caption(), "-");
  EXPECT_EQ(rec->text(), "Record");
}
