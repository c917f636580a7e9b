#include "appbase/msg_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "appbase/frmMsgBox.h"
#include "appbase/frmMsgLink.h"
#include "appbase/frmStatus.h"
#include "appbase/language.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "tests/support/temp_dir.h"

namespace {

const char* kResXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<texts>
  <section name="frmMsgBox">
    <t name="cmdOK">OK</t>
    <t name="cmdCancel">Cancel</t>
    <t name="chkPrompt">Don't prompt this dialog next time</t>
  </section>
</texts>
)";

void SaveShot(QWidget* w, const char* name) {
  QDir().mkpath(BRV_SCREENSHOT_DIR);
  const QString path = QString(BRV_SCREENSHOT_DIR) + "/" + name;
  EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    dir_.Write("res.xml", kResXml);
    plat::OverrideProgramFolder(dir_.path());
    modLanguage::ResetLanguageFile();
  }
  void TearDown() override {
    ui::SetDialogScript(nullptr);
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
  }
  // Answers the next modal form with act(form).
  template <class F>
  void Answer(F act) {
    ui::SetDialogScript([act](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::ModalForm) act(*static_cast<frmMsgBox*>(r.form));
      return ui::DialogAnswer{};
    });
  }
  testsupport::TempDir dir_;
};

TEST_F(MsgBoxTest, ButtonSetsAndResults) {
  struct Case {
    int32_t buttons;
    bool pressOk;
    int32_t want;
    const char* okCaption;
    bool cancelShown;
  } cases[] = {
      {0, true, 1, "OK", false}, {1, true, 1, "OK", true},  {1, false, 2, "OK", true},
      {4, true, 6, "Yes", true}, {4, false, 7, "Yes", true}, {5, false, 2, "OK", true},
  };
  for (const Case& c : cases) {
    std::string okCaption;
    bool cancelShown = false, refusedClose = false;
    QPoint okPos, cancelPos;
    Answer([&](frmMsgBox& box) {
      okCaption = box.cmdOK.Caption();
      cancelShown = box.cmdCancel.isVisible();
      okPos = box.cmdOK.pos();
      cancelPos = box.cmdCancel.pos();
      box.close();  // the title bar's close is refused
      refusedClose = box.IsLoaded() && modMsgBox::MsgBoxShowing;
      (c.pressOk ? static_cast<QPushButton&>(box.cmdOK) : box.cmdCancel).click();
    });
    bool checked = true;
    int32_t buttons = c.buttons, w = 0, h = 0;
    std::string title = "Title";
    EXPECT_EQ(modMsgBox::ShowMessageBox("Text", checked, buttons, title, w, h, false, false, 1, ""), c.want)
        << c.buttons;
    EXPECT_EQ(okCaption, c.okCaption);
    EXPECT_EQ(cancelShown, c.cancelShown);
    EXPECT_TRUE(refusedClose);
    EXPECT_FALSE(checked);
    EXPECT_FALSE(modMsgBox::MsgBoxShowing);
    EXPECT_EQ(buttons, c.buttons);
    if (c.buttons == 0) {
      // The single button sits at the bottom right.
      frmMsgBox& box = MsgBoxForm();
      EXPECT_EQ(okPos.x() + box.cmdOK.width() + 10, box.width());
    } else {
      EXPECT_LT(okPos.x(), cancelPos.x());
    }
  }
}

// A message names files and folders: an "&" in it is shown, not taken as an access key.
TEST_F(MsgBoxTest, TheMessageShowsItsAmpersands) {
  std::string shown;
  Answer([&](frmMsgBox& box) {
    shown = box.lMsg.text().toStdString();
    box.cmdOK.click();
  });
  bool checked = false;
  int32_t buttons = 0, w = 0, h = 0;
  std::string title;
  modMsgBox::ShowMessageBox("The project /home/R&D/a&&b.qvm", checked, buttons, title, w, h, true, true, 1, "");
  EXPECT_EQ(shown, "The project /home/R&D/a&&b.qvm");
}

TEST_F(MsgBoxTest, DefaultsLandInTheCallersVariables) {
  QSize client;
  std::string caption, message;
  Answer([&](frmMsgBox& box) {
    client = box.size();
    caption = box.Caption();
    message = box.lMsg.Caption();
    SaveShot(&box, "frmMsgBox.png");
    box.cmdOK.click();
  });
  bool checked = false;
  int32_t buttons = 1, w = 0, h = 200;
  std::string title;
  modMsgBox::ShowMessageBox("First line\\nSecond line", checked, buttons, title, w, h, true, true, 1, "");
  EXPECT_EQ(title, "Quorvel");
  EXPECT_EQ(caption, "Quorvel");
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 120);
  EXPECT_EQ(message, "First line\r\nSecond line");
  // 410 x 150 for the window, less the dialog frame.
  EXPECT_EQ(client, QSize(404, 121));

  // A longer text does not change the size.
  Answer([&](frmMsgBox& box) {
    client = box.size();
    box.cmdOK.click();
  });
  modMsgBox::ShowMessageBox(std::string(2000, 'x'), checked, buttons, title, w, h, false, false, 1, "");
  EXPECT_EQ(client, QSize(404, 121));
}

TEST_F(MsgBoxTest, PromptCheckBoxIsReadBack) {
  std::string checkCaption;
  Answer([&](frmMsgBox& box) {
    EXPECT_TRUE(box.chkPrompt.isVisible());
    checkCaption = box.chkPrompt.Caption();
    box.chkPrompt.click();
    box.cmdOK.click();
  });
  bool checked = false;
  int32_t buttons = 0, w = 300, h = 100;
  std::string title = "t";
  modMsgBox::ShowMessageBox("m", checked, buttons, title, w, h, true, false, 1, "");
  EXPECT_TRUE(checked);
  EXPECT_EQ(checkCaption, "Don't prompt this dialog next time");
  EXPECT_EQ(w, 300);

  // Hidden check box: not ticked, whatever the last box left; own caption.
  Answer([&](frmMsgBox& box) {
    EXPECT_FALSE(box.chkPrompt.isVisible());
    checkCaption = box.chkPrompt.Caption();
    box.cmdOK.click();
  });
  modMsgBox::ShowMessageBox("m", checked, buttons, title, w, h, false, false, 1, "Remember");
  EXPECT_FALSE(checked);
  EXPECT_EQ(checkCaption, "Remember");
}

TEST_F(MsgBoxTest, EscapeIsRefusedLikeTheTitleBar) {
  bool stillOpen = false;
  Answer([&](frmMsgBox& box) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&box, &esc);
    stillOpen = box.IsLoaded();
    box.cmdCancel.click();
  });
  bool checked = false;
  int32_t buttons = 1, w = 0, h = 0;
  std::string title;
  EXPECT_EQ(modMsgBox::ShowMessageBox("m", checked, buttons, title, w, h, false, false, 1, ""), 2);
  EXPECT_TRUE(stillOpen);
}

TEST_F(MsgBoxTest, ModelessReturnsAtOnceAndRestoresThePointer) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  modMsgBox::MessageBoxRequest.PromptChecked = true;
  bool checked = false;
  int32_t buttons = 4, w = 0, h = 0;
  std::string title;
  EXPECT_EQ(modMsgBox::ShowMessageBox("m", checked, buttons, title, w, h, false, false, 0, ""), 1);
  EXPECT_TRUE(checked);  // as it stood before
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QGuiApplication::restoreOverrideCursor();
  EXPECT_TRUE(modMsgBox::MsgBoxShowing);
  frmMsgBox& box = MsgBoxForm();
  EXPECT_TRUE(box.isVisible());
  EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
  box.cmdOK.click();
  EXPECT_EQ(modMsgBox::MessageBoxRequest.Result, 6);
  EXPECT_FALSE(box.IsLoaded());
  EXPECT_FALSE(modMsgBox::MsgBoxShowing);
}

TEST_F(MsgBoxTest, BoxShownWhileAnotherIsOpenWaitsForItsOwnAnswer) {
  std::vector<std::string> shown;
  int32_t inner = 0;
  bool innerChecked = true, outerStillOpen = false;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    if (r.kind != ui::DialogKind::ModalForm) return ui::DialogAnswer{};
    auto& box = *static_cast<frmMsgBox*>(r.form);
    shown.push_back(box.Caption() + "|" + box.lMsg.Caption() + "|" + box.cmdOK.Caption());
    if (shown.size() == 1) {
      // A handler shows a second box while the first is open.
      int32_t buttons = ui::vbYesNo, w = 0, h = 0;
      std::string title = "Inner";
      inner = modMsgBox::ShowMessageBox("Second", innerChecked, buttons, title, w, h, false, false, 1, "");
      outerStillOpen = box.IsLoaded() && modMsgBox::MsgBoxShowing;
      box.cmdCancel.click();
    } else {
      box.cmdOK.click();
    }
    return ui::DialogAnswer{};
  });
  bool checked = true;
  int32_t buttons = ui::vbOKCancel, w = 0, h = 0;
  std::string title = "Outer";
  const int32_t outer = modMsgBox::ShowMessageBox("First", checked, buttons, title, w, h, false, false, 1, "");
  EXPECT_EQ(shown, (std::vector<std::string>{"Outer|First|OK", "Inner|Second|Yes"}));
  EXPECT_EQ(inner, ui::vbYes);
  EXPECT_EQ(outer, ui::vbCancel);  // answered with its own buttons
  EXPECT_FALSE(innerChecked);
  EXPECT_FALSE(checked);
  EXPECT_TRUE(outerStillOpen);
  EXPECT_FALSE(modMsgBox::MsgBoxShowing);
}

TEST_F(MsgBoxTest, ModelessBoxBesideAnOpenOneKeepsItsOwnRequest) {
  bool checked = false;
  int32_t buttons = ui::vbOKCancel, w = 0, h = 0;
  std::string title = "First";
  modMsgBox::ShowMessageBox("first", checked, buttons, title, w, h, false, false, 0, "");
  frmMsgBox& shared = MsgBoxForm();
  ASSERT_TRUE(shared.IsLoaded());
  buttons = ui::vbYesNo;
  title = "Second";
  EXPECT_EQ(modMsgBox::ShowMessageBox("second", checked, buttons, title, w, h, false, false, 0, ""), ui::vbOK);
  EXPECT_EQ(shared.lMsg.Caption(), "first");
  EXPECT_EQ(modMsgBox::MessageBoxRequest.Buttons, ui::vbOKCancel);
  frmMsgBox* second = nullptr;
  for (ui::Form* f : ui::Forms())
    if (f != &shared && f->Name() == "frmMsgBox") second = static_cast<frmMsgBox*>(f);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->lMsg.Caption(), "second");
  QPointer<frmMsgBox> gone(second);
  second->cmdOK.click();
  EXPECT_TRUE(modMsgBox::MsgBoxShowing);  // the first is still open
  shared.cmdCancel.click();
  EXPECT_EQ(modMsgBox::MessageBoxRequest.Result, ui::vbCancel);
  EXPECT_FALSE(modMsgBox::MsgBoxShowing);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());  // the extra box went once closed
}

TEST_F(MsgBoxTest, LinkMessageSizesColoursAndCloses) {
  struct Seen {
    int widthTw = 0, heightTw = 0;
    std::string caption, ok;
    uint32_t idle = 0, hot = 0, back = 0;
  } seen;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    if (r.kind != ui::DialogKind::ModalForm) return ui::DialogAnswer{};
    auto& f = *static_cast<frmMsgLink*>(r.form);
    seen.widthTw = f.WidthTw();
    seen.heightTw = f.HeightTw();
    seen.caption = f.Caption();
    seen.ok = f.cmdOK.Caption();
    seen.idle = ui::ForeColorOf(&f.lLink);
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&f.lLink, &move);
    seen.hot = ui::ForeColorOf(&f.lLink);
    QApplication::sendEvent(&f.lMsg, &move);
    seen.back = ui::ForeColorOf(&f.lLink);
    EXPECT_LT(f.lMsg.y() + f.lMsg.height(), f.lLink.y());
    SaveShot(&f, "frmMsgLink.png");
    f.cmdOK.click();
    return ui::DialogAnswer{};
  });
  modMsgBox::ShowLinkMsg("See the help page", "https://example.org/help", "", 0, 0);
  EXPECT_EQ(seen.widthTw, frmMsgLink::kDesignWidthTw);
  EXPECT_EQ(seen.heightTw, frmMsgLink::kDesignHeightTw);
  EXPECT_EQ(seen.caption, "Quorvel");
  EXPECT_EQ(seen.ok, "OK");
  EXPECT_EQ(seen.idle, ui::RGB(0, 0, 255));
  EXPECT_EQ(seen.hot, ui::RGB(255, 0, 0));
  EXPECT_EQ(seen.back, ui::RGB(0, 0, 255));
  EXPECT_EQ(modMsgBox::LinkMsgTitle, "Quorvel");

  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    if (r.kind == ui::DialogKind::ModalForm) {
      seen.widthTw = r.form->WidthTw();
      static_cast<frmMsgLink*>(r.form)->cmdOK.click();
    }
    return ui::DialogAnswer{};
  });
  modMsgBox::ShowLinkMsg("m", "https://example.org", "Help", 6000, 3000);
  EXPECT_EQ(seen.widthTw, 6000);
}

TEST_F(MsgBoxTest, ClickOnTheLinkOpensItAndCloses) {
  const std::string log = dir_.File("opened.txt");
  const std::string opener = dir_.Write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + log + "'\n");
  ::chmod(opener.c_str(), 0755);
  const std::string oldPath = std::getenv("PATH");
  ::setenv("PATH", (dir_.path() + ":" + oldPath).c_str(), 1);
  ui::SetDialogScript([](const ui::DialogRequest& r) {
    if (r.kind == ui::DialogKind::ModalForm) {
      auto& f = *static_cast<frmMsgLink*>(r.form);
      QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                     Qt::NoModifier);
      QApplication::sendEvent(&f.lLink, &up);
    }
    return ui::DialogAnswer{};
  });
  modMsgBox::ShowLinkMsg("Help", "https://example.org/a page?x=1&y=2", "", 0, 0);
  std::string opened;
  for (int i = 0; i < 200 && opened.empty(); ++i) {
    plat::Sleep(10);
    opened = dir_.Read("opened.txt");
  }
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(opened, "[https://example.org/a page?x=1&y=2]\n");
}

TEST_F(MsgBoxTest, StatusBarLayout) {
  frmStatus& st = StatusForm();
  st.lStatus.SetCaption("Checking the project...");
  st.Show();
  ui::DoEvents();
  EXPECT_EQ(st.WidthTw(), 5895);
  EXPECT_EQ(st.HeightTw(), 735);
  EXPECT_EQ(ui::LeftTw(&st.lStatus), 120);
  EXPECT_EQ(ui::TopTw(&st.lStatus), 240);
  EXPECT_EQ(ui::BackColorOf(&st.Label2), ui::RGB(192, 255, 192));
  EXPECT_TRUE(st.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(st.windowFlags() & Qt::FramelessWindowHint);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(st.TopTw(), ui::PixelsToTwipsY(screen.height()) / 2 - 1500);
  EXPECT_NEAR(st.x() * 2 + st.width(), screen.width(), 2);
  SaveShot(&st, "frmStatus.png");
  EXPECT_TRUE(st.Unload());
  EXPECT_FALSE(st.isVisible());
}

}  // namespace
