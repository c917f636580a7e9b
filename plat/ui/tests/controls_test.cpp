#include "plat/ui/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/form.h"
#include "plat/ui/image_list.h"
#include "plat/ui/menu.h"
#include "plat/ui/toolbar.h"
#include "plat/ui/views.h"

namespace {

TEST(Controls, NamesTypesAndCaptionsInCreationOrder) {
  ui::Form f("frmDemo");
  ui::Label l(&f, "lMsg", "UniLabel");
  ui::CommandButton b(&f, "cmdOK");
  ui::CheckBox c(&f, "chkPrompt", "UniCheck");
  ui::Menu file(&f, "mnuFile", "File");
  ui::Menu sep(&f, "mnuSep", "-", &file);
  ui::Menu open(&f, "mnuOpen", "Open", &file);
  ui::Toolbar tb(&f, "Toolbar1");
  tb.AddButton("Record", "Record");
  tb.AddSeparator();
  tb.AddButton("Stop", "Stop");
  std::vector<std::string> names, types;
  for (QObject* o : f.Controls()) {
    names.push_back(o->objectName().toStdString());
    types.push_back(ui::TypeName(o));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"lMsg", "cmdOK", "chkPrompt", "mnuFile", "mnuSep", "mnuOpen", "Toolbar1"}));
  EXPECT_EQ(types, (std::vector<std::string>{"UniLabel", "CommandButton", "UniCheck", "Menu", "Menu", "Menu", "Toolbar"}));
  ui::SetCaptionOf(f.Control("cmdOK"), "Yes");
  EXPECT_EQ(b.Caption(), "Yes");
  EXPECT_EQ(ui::CaptionOf(f.Control("mnuSep")), "-");
  EXPECT_TRUE(sep.Action()->isSeparator());
  ASSERT_EQ(tb.Buttons().size(), 2u);
  EXPECT_EQ(ui::Toolbar::KeyOf(tb.Buttons()[1]), "Stop");
  std::string clicked;
  tb.OnButtonClick = [&](const std::string& k) { clicked = k; };
  tb.Button("Record")->trigger();
  EXPECT_EQ(clicked, "Record");
}

TEST(Controls, ValuesAndEvents) {
  ui::Form f("frmValues");
  ui::CheckBox c(&f, "chk");
  c.SetValue(1);
  EXPECT_EQ(c.Value(), 1);
  c.SetValue(2);
  EXPECT_EQ(c.Value(), 2);
  int clicks = 0;
  c.OnClick = [&] { ++clicks; };
  c.click();
  EXPECT_EQ(clicks, 1);
  ui::ComboBox cmb(&f, "cmbSize");
  EXPECT_EQ(cmb.ListIndex(), -1);
  cmb.AddItem("640x480", 7);
  cmb.AddItem("800x600", 9);
  cmb.SetListIndex(1);
  EXPECT_EQ(cmb.Text(), "800x600");
  EXPECT_EQ(cmb.ItemData(1), 9);
  ui::Label lbl(&f, "lColour");
  ui::SetForeColor(&lbl, ui::RGB(0, 128, 128));
  EXPECT_EQ(ui::ForeColorOf(&lbl), ui::RGB(0, 128, 128));
  ui::ListView lv(&f, "lvFiles");
  lv.AddColumn("Name", 1500);
  lv.AddColumn("Size", 900);
  EXPECT_EQ(lv.AddItem("a.zq", "k1"), 1);
  EXPECT_EQ(lv.AddItem("b.zq", "k2"), 2);
  lv.SetSubItem(2, 1, "12 KB");
  EXPECT_EQ(lv.ItemText(2, 1), "12 KB");
  EXPECT_EQ(lv.ItemKey(2), "k2");
  EXPECT_EQ(lv.SelectedIndex(), 0);
  lv.SetSelectedIndex(2);
  EXPECT_EQ(lv.SelectedIndex(), 2);
  ui::TreeView tv(&f, "tvProjects");
  EXPECT_TRUE(tv.AddNode("", "root", "Projects"));
  EXPECT_TRUE(tv.AddNode("root", "p1", "Lesson 1"));
  EXPECT_FALSE(tv.AddNode("root", "p1", "again"));
  EXPECT_FALSE(tv.AddNode("nope", "p2", "orphan"));
  EXPECT_TRUE(tv.Select("p1"));
  EXPECT_EQ(tv.SelectedKey(), "p1");
  ui::ImageList il(&f, "ilIcons");
  QPixmap px(16, 16);
  px.fill(Qt::red);
  EXPECT_EQ(il.Add("rec", px), 1);
  EXPECT_FALSE(il.Picture("rec").isNull());
  EXPECT_TRUE(il.Picture(2).isNull());
}

TEST(Controls, ValuesSetByCodeFireTheClickHandler) {
  ui::Form f("frmCode");
  ui::CheckBox chk(&f, "chkAll");
  ui::OptionButton optA(&f, "optA"), optB(&f, "optB");
  ui::ComboBox cmb(&f, "cmbType");
  cmb.AddItem("a");
  cmb.AddItem("b");
  std::vector<std::string> log;
  chk.OnClick = [&] { log.push_back("chk=" + std::to_string(chk.Value())); };
  optA.OnClick = [&] { log.push_back(std::string("optA=") + (optA.Value() ? "1" : "0")); };
  optB.OnClick = [&] { log.push_back(std::string("optB=") + (optB.Value() ? "1" : "0")); };
  cmb.OnClick = [&] { log.push_back("cmb=" + std::to_string(cmb.ListIndex())); };
  struct Case {
    std::function<void()> set;
    std::vector<std::string> fired;
  } cases[] = {
      {[&] { chk.SetValue(1); }, {"chk=1"}},
      {[&] { chk.SetValue(1); }, {}},  // no change, no click
      {[&] { chk.SetValue(2); }, {"chk=2"}},
      {[&] { chk.SetValue(0); }, {"chk=0"}},
      {[&] { optB.SetValue(true); }, {"optB=1"}},
      {[&] { optA.SetValue(true); }, {"optA=1"}},  // only the one selected clicks
      {[&] { optA.SetValue(true); }, {}},
      {[&] { cmb.SetListIndex(1); }, {"cmb=1"}},
      {[&] { cmb.SetListIndex(1); }, {}},
      {[&] { cmb.SetListIndex(0); }, {"cmb=0"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    log.clear();
    cases[i].set();
    EXPECT_EQ(log, cases[i].fired) << "case " << i;
  }
  EXPECT_FALSE(optB.Value());
  // A handler that acts only while its control is enabled sees a disabled
  // control set from code, as the dialogs' load code relies on.
  bool acted = false;
  chk.OnClick = [&] { acted = acted || chk.isEnabled(); };
  chk.setEnabled(false);
  chk.SetValue(1);
  chk.setEnabled(true);
  EXPECT_FALSE(acted);
  chk.SetValue(0);
  EXPECT_TRUE(acted);
}

TEST(Controls, DialogsAnswerByScript) {
  std::vector<ui::DialogKind> kinds;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    kinds.push_back(r.kind);
    ui::DialogAnswer a;
    switch (r.kind) {
      case ui::DialogKind::MessageBox: a.result = r.buttons == ui::vbYesNo ? ui::vbNo : ui::vbOK; break;
      case ui::DialogKind::OpenFile: a.path = "/tmp/in.zq"; break;
      case ui::DialogKind::SaveFile: break;  // cancelled
      case ui::DialogKind::Folder: a.path = "/tmp/out"; break;
      case ui::DialogKind::PopupMenu: a.path = "mnuOpen"; break;
      default: break;
    }
    return a;
  });
  EXPECT_EQ(ui::MsgBox("Delete?", ui::vbYesNo, "t"), ui::vbNo);
  ui::FileDialogOptions o;
  o.filter = "Media|*.zq";
  EXPECT_TRUE(ui::ShowOpen(o));
  EXPECT_EQ(o.fileName, "/tmp/in.zq");
  ui::FileDialogOptions s;
  s.fileName = "keep.zq";
  EXPECT_FALSE(ui::ShowSave(s));
  EXPECT_EQ(s.fileName, "keep.zq");
  std::string folder;
  EXPECT_TRUE(ui::BrowseForFolder("Where?", folder));
  EXPECT_EQ(folder, "/tmp/out");
  ui::Form f("frmPop");
  ui::Menu pop(&f, "mnuPop", "Pop");
  ui::Menu open(&f, "mnuOpen", "Open", &pop);
  bool opened = false;
  open.OnClick = [&] { opened = true; };
  EXPECT_TRUE(ui::PopupMenu(pop.SubMenu()));
  EXPECT_TRUE(opened);
  ui::SetDialogScript(nullptr);
  EXPECT_EQ(kinds.size(), 5u);
}

TEST(Controls, RealMessageBoxMapsThePressedButton) {
  ui::EnsureApplication();
  struct Case {
    int buttons;
    QMessageBox::StandardButton press;
    int want;
  } cases[] = {
      {ui::vbOKOnly, QMessageBox::Ok, ui::vbOK},          {ui::vbOKCancel, QMessageBox::Cancel, ui::vbCancel},
      {ui::vbYesNo | ui::vbQuestion, QMessageBox::No, ui::vbNo},
      {ui::vbYesNoCancel, QMessageBox::Yes, ui::vbYes},    {ui::vbRetryCancel, QMessageBox::Retry, ui::vbRetry},
      {ui::vbAbortRetryIgnore, QMessageBox::Ignore, ui::vbIgnore},
  };
  for (const Case& c : cases) {
    bool found = false;
    QTimer::singleShot(20, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      if (QAbstractButton* b = box->button(c.press)) {
        found = true;
        b->click();
      }
    });
    EXPECT_EQ(ui::MsgBox("Question?", c.buttons, "Title"), c.want) << c.buttons;
    EXPECT_TRUE(found) << c.buttons;
  }
}

}  // namespace

namespace {

// A separator's text would be drawn beside its line as a heading.
TEST(Controls, MenuSeparatorsShowNoText) {
  ui::Form f("frmMenus");
  QMenu popup;
  ui::Menu top(&f, "mnuTop", "Top", &popup);
  ui::Menu sep(&f, "sep0", "-", &top);
  ui::Menu later(&f, "mnuLater", "Later", &top);
  ui::Menu topSep(&f, "sep1", "-", &popup);
  for (ui::Menu* m : {&sep, &topSep}) {
    EXPECT_TRUE(m->Action()->isSeparator());
    EXPECT_TRUE(m->Action()->text().isEmpty());
    EXPECT_EQ(m->Caption(), "-");
  }
  later.SetCaption("-");
  EXPECT_TRUE(later.Action()->isSeparator());
  EXPECT_TRUE(later.Action()->text().isEmpty());
  top.SetCaption("Renamed");
  EXPECT_FALSE(top.Action()->isSeparator());
  EXPECT_EQ(top.SubMenu()->title().toStdString(), "Renamed");
}

}  // namespace
