// The password prompt on Qt's offscreen platform, answered through the
// dialog script as a user would: Esc and the close box leave it open, OK
// takes at most 20 characters.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "player/password_dialog.h"

namespace {

struct Typed {
  std::string text;
  bool stayedOpen = false;
};

std::string RunWith(Typed& t) {
  ui::EnsureApplication();
  ui::SetDialogScript([&t](const ui::DialogRequest& r) {
    auto* dlg = dynamic_cast<zqplayer::CPasswordDlg*>(r.form);
    if (r.kind != ui::DialogKind::ModalForm || !dlg) return ui::DialogAnswer{};
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg, &esc);
    dlg->close();
    t.stayedOpen = dlg->isVisible() && dlg->IsLoaded();
    EXPECT_EQ(dlg->prompt()->Caption(), "Please input the password");
    EXPECT_EQ(dlg->edit()->echoMode(), QLineEdit::Password);
    dlg->edit()->SetText(t.text);
    dlg->ok()->click();
    return ui::DialogAnswer{};
  });
  std::string got = zqplayer::AskPassword(nullptr);
  ui::SetDialogScript(nullptr);
  return got;
}

TEST(PasswordDialog, OnlyOkEndsItAndTakesTwentyCharacters) {
  struct Case {
    std::string typed, taken;
  } cases[] = {{"secret", "secret"}, {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"}, {"", ""}};
  for (const auto& c : cases) {
    Typed t{c.typed};
    EXPECT_EQ(RunWith(t), c.taken);
    EXPECT_TRUE(t.stayedOpen) << "Esc or the close box ended the dialog";
  }
}

TEST(PasswordDialog, EnterInTheFieldTakesThePassword) {
  ui::EnsureApplication();
  bool closedByEnter = false;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    auto* dlg = dynamic_cast<zqplayer::CPasswordDlg*>(r.form);
    if (r.kind != ui::DialogKind::ModalForm || !dlg) return ui::DialogAnswer{};
    dlg->edit()->SetText("typed");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg->edit(), &enter);
    closedByEnter = !dlg->IsLoaded();
    if (!closedByEnter) {
      dlg->edit()->SetText("");  // so that a dialog Enter left open still ends
      dlg->ok()->click();
    }
    return ui::DialogAnswer{};
  });
  const std::string got = zqplayer::AskPassword(nullptr);
  ui::SetDialogScript(nullptr);
  EXPECT_TRUE(closedByEnter);
  EXPECT_EQ(got, "typed");
}

}  // namespace
