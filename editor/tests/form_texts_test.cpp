// The editor's dialogs with the shipped language file: loading their texts
// blanks no control that showed a text (a time field's ":" and "." have no
// entry of their own), and Escape closes each as its Cancel or its close
// button does.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "appbase/language.h"
#include "editor/program/frmCursorSetting.h"
#include "editor/program/frmSetPos.h"
#include "editor/program/frmSetVol.h"
#include "editor/program/frmThumbnail.h"
#include "editor/program/frmTrimSetting.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "tests/support/caption_snapshot.h"

namespace {

struct Dialog {
  const char* name;
  std::function<std::unique_ptr<ui::Form>(QWidget* owner)> make;
  bool modal;  // as the editor shows it
};

const Dialog kDialogs[] = {
    {"Set Position", [](QWidget* o) { return std::make_unique<frmSetPos>(o); }, false},
    {"Cursor Setting", [](QWidget* o) { return std::make_unique<frmCursorSetting>(o); }, true},
    {"Set Volume", [](QWidget* o) { return std::make_unique<frmSetVol>(o); }, false},
    {"Trim", [](QWidget* o) { return std::make_unique<frmTrimSetting>(o); }, false},
    {"Thumbnail", [](QWidget* o) { return std::make_unique<frmThumbnail>(o); }, true},
};

class EditorDialogs : public ::testing::TestWithParam<Dialog> {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    plat::OverrideProgramFolder(BRV_BIN_DIR);
    modLanguage::ResetLanguageFile();
    ASSERT_NE(modLanguage::GetLangText("frmSetPos", "cmdSet", "\x01"), "\x01") << "no res.xml in " << BRV_BIN_DIR;
    owner_.resize(600, 400);
    owner_.Show(false);
  }
  void TearDown() override {
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
  }
  ui::Form owner_{"frmEditor"};
};

TEST_P(EditorDialogs, LoadingTheTextsBlanksNoControl) {
  auto f = GetParam().make(&owner_);
  const testsupport::CaptionSnapshot design(f.get());
  f->Load();
  const auto blanked = design.Blanked();
  std::string list;
  for (const std::string& b : blanked) list += "\n  " + b;
  EXPECT_TRUE(blanked.empty()) << "texts gone blank:" << list;
  f->Unload();
}

TEST_P(EditorDialogs, EscapeClosesIt) {
  auto f = GetParam().make(&owner_);
  bool closed = false;
  auto press = [&] {
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != f.get()) target = f.get();
    QTest::keyClick(target, Qt::Key_Escape);
    closed = !f->IsLoaded();
    if (f->IsLoaded()) f->Unload();
  };
  if (GetParam().modal) {
    QTimer::singleShot(0, f.get(), press);
    f->Show(true);
  } else {
    f->Show(false);
    press();
  }
  EXPECT_TRUE(closed) << GetParam().name << " stays after Escape";
}

INSTANTIATE_TEST_SUITE_P(Table, EditorDialogs, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<Dialog>& i) {
                           std::string n;
                           for (const char* c = i.param.name; *c; ++c)
                             if (*c != ' ') n += *c;
                           return n;
                         });

}  // namespace
