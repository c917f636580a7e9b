// Escape and Enter in a form, and what a modal form does to its owner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/ui/app.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

namespace {

// A form with the given buttons, each counting its clicks.
class Dialog : public ui::Form {
 public:
  Dialog(Qt::WindowFlags flags, const std::vector<std::string>& buttons, QWidget* owner = nullptr)
      : Form("frmKeys", owner), box(this, "txtName") {
    setWindowFlags(flags);
    int x = 10;
    for (const std::string& name : buttons) {
      auto b = std::make_unique<ui::CommandButton>(this, name);
      b->SetCaption(name);
      b->setGeometry(x, 40, 80, 24);
      x += 90;
      b->OnClick = [this, name] { clicked.push_back(name); };
      this->buttons.push_back(std::move(b));
    }
    box.setGeometry(10, 10, 100, 20);
    resize(x + 10, 80);
  }
  ui::CommandButton* Button(const std::string& name) {
    for (auto& b : buttons)
      if (b->objectName().toStdString() == name) return b.get();
    return nullptr;
  }
  ui::TextBox box;
  std::vector<std::unique_ptr<ui::CommandButton>> buttons;
  std::vector<std::string> clicked;
  bool handlesEscape = false;

 protected:
  void Form_KeyDown(int keyCode, bool& handled) override {
    if (handlesEscape && keyCode == 27) handled = true;
  }
};

struct Row {
  const char* what;
  Qt::WindowFlags flags;
  bool owned;
  bool modal;
  std::vector<std::string> buttons;
  std::function<void(Dialog&)> prepare;
  Qt::Key key;
  std::vector<std::string> pressed;  // buttons clicked by the key
  bool closed;                       // the form unloaded by the key
};

const Qt::WindowFlags kDialog = Qt::Dialog;
const Qt::WindowFlags kTool = Qt::Tool;
const Qt::WindowFlags kBar = Qt::Tool | Qt::FramelessWindowHint;
const Qt::WindowFlags kMain = Qt::Window;

void Nothing(Dialog&) {}

class DialogKeys : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() { ui::EnsureApplication(); }
};

TEST_P(DialogKeys, KeyPressesTheButtonItShould) {
  const Row& row = GetParam();
  ui::Form owner("frmOwner");
  owner.resize(300, 200);
  owner.Show(false);
  Dialog d(row.flags, row.buttons, row.owned ? &owner : nullptr);
  bool closedByKey = false;
  // The key goes where the focus is, as typing does.
  auto press = [&] {
    d.activateWindow();
    d.box.setFocus();
    row.prepare(d);
    QApplication::processEvents();
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != &d) target = &d.box;
    QTest::keyClick(target, row.key);
    closedByKey = !d.IsLoaded();
    if (d.IsLoaded()) d.Unload();
  };
  if (row.modal) {
    QTimer::singleShot(0, &d, press);
    d.Show(true);
  } else {
    d.Show(false);
    press();
  }
  EXPECT_EQ(d.clicked, row.pressed) << row.what;
  EXPECT_EQ(closedByKey, row.closed) << row.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialogKeys,
    ::testing::Values(
        Row{"Escape presses Cancel",
            kDialog,
            true,
            false,
            {"cmdOK", "cmdCancel"},
            Nothing,
            Qt::Key_Escape,
            {"cmdCancel"},
            false},
        Row{"Escape presses Exit", kDialog, false, false, {"cmdExit"}, Nothing, Qt::Key_Escape, {"cmdExit"}, false},
        Row{"Escape presses Close", kTool, true, false, {"cmdClose"}, Nothing, Qt::Key_Escape, {"cmdClose"}, false},
        Row{"Escape presses a button made Cancel",
            kDialog,
            true,
            false,
            {"cmdRec", "cmdStop"},
            [](Dialog& d) { d.Button("cmdStop")->SetCancel(true); },
            Qt::Key_Escape,
            {"cmdStop"},
            false},
        Row{"a greyed Cancel keeps the dialog",
            kDialog,
            true,
            false,
            {"cmdCancel"},
            [](Dialog& d) { d.Button("cmdCancel")->setEnabled(false); },
            Qt::Key_Escape,
            {},
            false},
        Row{"an owned window without Cancel closes", kTool, true, false, {"cmdSet"}, Nothing, Qt::Key_Escape, {}, true},
        Row{"a frameless bar stays", kBar, false, false, {}, Nothing, Qt::Key_Escape, {}, false},
        Row{"a main window's Exit is no Cancel", kMain, false, false, {"cmdExit"}, Nothing, Qt::Key_Escape, {}, false},
        Row{"the form's own Escape comes first",
            kDialog,
            true,
            false,
            {"cmdCancel"},
            [](Dialog& d) { d.handlesEscape = true; },
            Qt::Key_Escape,
            {},
            false},
        Row{"a form that answers Escape on its release",
            kDialog,
            true,
            false,
            {"cmdCancel"},
            [](Dialog& d) { d.setProperty(ui::kOwnEscapeProperty, true); },
            Qt::Key_Escape,
            {},
            false},
        Row{"a modal dialog presses Cancel",
            kDialog,
            false,
            true,
            {"cmdOK", "cmdCancel"},
            Nothing,
            Qt::Key_Escape,
            {"cmdCancel"},
            false},
        Row{"a modal window without Cancel closes", kTool, false, true, {"cmdSet"}, Nothing, Qt::Key_Escape, {}, true},
        Row{"Enter presses OK from a text box",
            kDialog,
            true,
            false,
            {"cmdOK", "cmdCancel"},
            Nothing,
            Qt::Key_Return,
            {"cmdOK"},
            false},
        Row{"Enter presses the focused button",
            kDialog,
            true,
            false,
            {"cmdOK", "cmdCancel"},
            [](Dialog& d) { d.Button("cmdCancel")->setFocus(); },
            Qt::Key_Return,
            {"cmdCancel"},
            false},
        Row{"Enter presses a button made default",
            kDialog,
            true,
            false,
            {"cmdRec", "cmdCancel"},
            [](Dialog& d) { d.Button("cmdRec")->setDefault(true); },
            Qt::Key_Enter,
            {"cmdRec"},
            false},
        Row{"Enter without a default button presses nothing",
            kDialog,
            true,
            false,
            {"cmdRec", "cmdCancel"},
            Nothing,
            Qt::Key_Return,
            {},
            false}));

// The pointer on the owner's button while a form is shown modally over it.
TEST(ModalForm, BlocksItsOwnerAndStandsOverIt) {
  ui::EnsureApplication();
  ui::Form owner("frmOwner");
  owner.resize(300, 200);
  ui::CommandButton import(&owner, "cmdImport");
  import.setGeometry(10, 10, 100, 30);
  int imports = 0;
  import.OnClick = [&] { ++imports;
};
owner.Show(false);
QApplication::processEvents();
// Without a modal form the click goes through.
QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25));
ASSERT_EQ(imports, 1);

ui::Form topics("frmImport", &owner);
topics.resize(200, 100);
QWidget* modal = nullptr;
bool blocked = false;
QTimer::singleShot(0, &topics, [&] {
  modal = QApplication::activeModalWidget();
  QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25));
  blocked = imports == 1;
  topics.Unload();
});
topics.Show(true);
EXPECT_EQ(modal, &topics);
EXPECT_TRUE(blocked) << "the owner's button took a click under the modal form";
ASSERT_NE(topics.windowHandle(), nullptr);
EXPECT_EQ(topics.windowHandle()->transientParent(), owner.windowHandle());
// Closed, the owner takes clicks again.
QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25));
EXPECT_EQ(imports, 2);
}  // namespace

TEST(ModalForm, WithoutOwnerStandsOverTheShowingForm) {
  ui::EnsureApplication();
  ui::Form bar("frmBar");
  bar.resize(300, 40);
  bar.Show(false);
  QApplication::processEvents();
  ui::Form device("frmDevice");
  QWindow* over = nullptr;
  QWidget* modal = nullptr;
  QTimer::singleShot(0, &device, [&] {
    over = device.windowHandle() ? device.windowHandle()->transientParent() : nullptr;
    modal = QApplication::activeModalWidget();
    device.Unload();
  });
  device.Show(true);
  EXPECT_EQ(modal, &device);
  EXPECT_EQ(over, bar.windowHandle());
}

// A form that shows already, then modally: it blocks from then on.
TEST(ModalForm, AFormShowingAlreadyTurnsModal) {
  ui::EnsureApplication();
  ui::Form owner("frmOwner");
  owner.Show(false);
  ui::Form f("frmLater", &owner);
  f.Show(false);
  QWidget* modal = nullptr;
  QTimer::singleShot(0, &f, [&] {
    modal = QApplication::activeModalWidget();
    f.Unload();
  });
  f.Show(true);
  EXPECT_EQ(modal, &f);
}

}  // namespace
