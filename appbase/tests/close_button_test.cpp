// Turning a dialog's close button off while it runs modally (the device
// dialog's sound test does) must keep the dialog open and its run going.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

#include "appbase/ini_file.h"
#include "plat/ui/app.h"
#include "plat/ui/form.h"
#include "qt_app.h"

namespace {

TEST(CloseButton, OffWhileModalKeepsTheRunAndRefusesTheUsersCloseOnly) {
  TestApp();
  ui::EnsureApplication();
  ui::Form form("frmCloseTest");
  bool stillShownAfterOff = false, closeRefused = false, closedWhenOn = false;
  QTimer::singleShot(0, [&] {
    modAPI::EnableCloseButton(&form, false);
    QCoreApplication::processEvents();
    stillShownAfterOff = form.isVisible() && form.IsModalShowing();
    // The title bar's close while the button is off.
    QCloseEvent refused;
    QCoreApplication::sendEvent(&form, &refused);
    closeRefused = !refused.isAccepted() && form.IsLoaded() && form.IsModalShowing();
    modAPI::EnableCloseButton(&form, true);
    QCloseEvent allowed;
    QCoreApplication::sendEvent(&form, &allowed);
    closedWhenOn = allowed.isAccepted();
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { form.Unload(); });
  guard.start(5000);
  form.Show(true);
  EXPECT_TRUE(stillShownAfterOff);
  EXPECT_TRUE(closeRefused);
  EXPECT_TRUE(closedWhenOn);
  EXPECT_TRUE(guard.isActive()) << "the run ended only by the guard";
  EXPECT_FALSE(form.IsLoaded());
}

TEST(CloseButton, AHiddenWindowGetsTheFlag) {
  TestApp();
  ui::Form form("frmCloseTest2");
  modAPI::EnableCloseButton(&form, false);
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  modAPI::EnableCloseButton(&form, true);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

}  // namespace
