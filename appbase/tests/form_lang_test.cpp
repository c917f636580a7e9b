// The localiser over forms built from the ui controls: the names and kinds
// the forms register are what it keys on.
#include <gtest/gtest.h>

#include "appbase/language.h"
#include "plat/base/paths.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/menu.h"
#include "plat/ui/toolbar.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FormLang, UiControlsTakeTheirTextsByName) {
  testsupport::TempDir dir;
  dir.Write("res.xml", R"(<?xml version="1.0"?>
<lang><s name="frmBar">
  <t name="frmBar">Recorder</t>
  <t name="lTitle">Title:</t>
  <t name="cmdGo">Go</t>
  <t name="mnuFile">File</t>
  <t name="mnuOpen">Open...</t>
  <t name="mnuSep">not for a separator</t>
  <t name="ToolbarRecord">Record</t>
  <t name="txtName">not for a text box</t>
</s></lang>)");
  plat::OverrideProgramFolder(dir.path());
  modLanguage::ResetLanguageFile();

  ui::Form f("frmBar");
  ui::Label lTitle(&f, "lTitle", "UniLabel");
  ui::CommandButton cmdGo(&f, "cmdGo", "UniButton");
  ui::CheckBox chkNoKey(&f, "chkNoKey");
  ui::TextBox txtName(&f, "txtName");
  txtName.SetText("typed");
  chkNoKey.SetCaption("designed");
  ui::Menu mnuFile(&f, "mnuFile", "x");
  ui::Menu mnuOpen(&f, "mnuOpen", "x", &mnuFile);
  ui::Menu mnuSep(&f, "mnuSep", "-", &mnuFile);
  ui::Toolbar tb(&f, "Toolbar1");
  QAction* rec = tb.AddButton("Record", "x");
  modLanguage::LoadFormLang(&f);

  EXPECT_EQ(f.Caption(), "Recorder");
  EXPECT_EQ(lTitle.Caption(), "Title:");
  EXPECT_EQ(cmdGo.Caption(), "Go");
  EXPECT_EQ(chkNoKey.Caption(), "designed");  // no key: the design text stays
  EXPECT_EQ(txtName.Text(), "typed");
  EXPECT_EQ(mnuFile.Caption(), "File");
  EXPECT_EQ(mnuOpen.Caption(), "Open...");
  EXPECT_EQ(mnuSep.Caption(), "-");
  EXPECT_EQ(rec->text().toStdString(), "Record");

  plat::OverrideProgramFolder("");
  modLanguage::ResetLanguageFile();
}

TEST(FormLang, OwnedFormsKeepTheirOwnTexts) {
  testsupport::TempDir dir;
  dir.Write("res.xml", R"(<?xml version="1.0"?>
<lang><s name="frmOwner">
  <t name="cmdGo">Go</t>
  <t name="mnuEdit">Edit</t>
</s><s name="frmOwned">
  <t name="frmOwned">Owned</t>
  <t name="cmdGo">Start</t>
</s></lang>)");
  plat::OverrideProgramFolder(dir.path());
  modLanguage::ResetLanguageFile();

  ui::Form owner("frmOwner");
  ui::CommandButton ownerGo(&owner, "cmdGo");
  ui::Menu mnuEdit(&owner, "mnuEdit", "x");
  ui::Form owned("frmOwned", &owner);
  ui::CommandButton ownedGo(&owned, "cmdGo");
  modLanguage::LoadFormLang(&owned);
  modLanguage::LoadFormLang(&owner);

  EXPECT_EQ(ownerGo.Caption(), "Go");
  EXPECT_EQ(mnuEdit.Caption(), "Edit");  // a pop-up menu is still the owner's
  EXPECT_EQ(owned.Caption(), "Owned");
  EXPECT_EQ(ownedGo.Caption(), "Start");

  plat::OverrideProgramFolder("");
  modLanguage::ResetLanguageFile();
}

}  // namespace
