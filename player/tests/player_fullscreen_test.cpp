// Full screen on the X display: entering covers the screen with the picture
// and shows one notice; Esc and a double click leave, each firing the leave
// event once and giving the window its picture size back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <cstdlib>

#include "plat/audio/audio.h"
#include "plat/base/ticks.h"
#include "plat/msg/msg.h"
#include "plat/ui/app.h"
#include "player/full_screen.h"
#include "player/media_panel.h"
#include "player/ocx_player_impl.h"
#include "real_recording.h"
#include "temp_dir.h"
#include "tests/support/ui_pump.h"

namespace {

using namespace zqplayer;

using testsupport::PumpUntil;

struct Leaves : _IocxPlayerEvents {
  int count = 0;
  void OnLeaveFullScreen() override { ++count; }
};

void Key(QWidget* w, QEvent::Type type, bool repeat) {
  QKeyEvent k(type, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
  QApplication::sendEvent(w, &k);
}

TEST(FullScreen, EscAndDoubleClickLeaveOnceAndRestoreThePicture) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  std::string monitor;
  if (!plat::audio::DefaultSinkMonitor(monitor)) GTEST_SKIP() << "no PulseAudio server";
  qputenv("QT_QPA_PLATFORM", "xcb");
  ui::EnsureApplication();
  testsupport::TempDir dir;
  playertest::RecordingShape shape;
  shape.durationMs = 8192;
  shape.keepPictures = false;
  playertest::Recording rec;
  ASSERT_TRUE(playertest::BuildRecording(shape, rec));

  QWidget form;
  form.resize(480, 360);
  CocxPlayer player;
  Leaves sink;
  player.Advise(&sink);
  player.put_SRC(dir.Write("media.zq", rec.bytes));
  player.put_AutoStart(0);
  ASSERT_TRUE(player.CreateControl(&form, 400, 300));
  form.show();
  ASSERT_GE(player.engine().state(), kStateOpen);
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();

  player.EnterFullScreen();
  ASSERT_EQ(player.get_FullScreen(), 1);
  QWidget* canvas = player.fullScreenWindow();
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(PumpUntil([&] { return canvas->isVisible() && canvas->size() == screen; }, 3000)) << canvas->width();
  EXPECT_EQ(player.dcWidth(), std::min(screen.width(), 2000));
  EXPECT_EQ(player.panel()->parentWidget(), canvas);
  CNotifyWnd* notice = player.notice();
  ASSERT_TRUE(notice);
  player.EnterFullScreen();
  EXPECT_EQ(player.notice(), notice);  // one notice at a time
  // The menu's "Full Screen" in full screen does not leave it.
  player.OnCommand(ID_FULLSCREEN);
  EXPECT_EQ(player.get_FullScreen(), 1);

  // Esc held (repeats) and released: one leave.
  Key(canvas, QEvent::KeyPress, false);
  Key(canvas, QEvent::KeyPress, true);
  Key(canvas, QEvent::KeyRelease, false);
  ASSERT_TRUE(PumpUntil([&] { return sink.count > 0; }, 3000));
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(sink.count, 1);
  EXPECT_EQ(player.get_FullScreen(), 0);
  EXPECT_FALSE(player.fullScreenWindow());
  EXPECT_FALSE(player.notice());
  EXPECT_EQ(player.dcWidth(), 400);
  EXPECT_EQ(player.dcHeight(), 300);
  EXPECT_EQ(player.panel()->parentWidget(), &player);

  // In again, out by a double click.
  player.EnterFullScreen();
  canvas = player.fullScreenWindow();
  ASSERT_TRUE(canvas);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(100, 100), canvas->mapToGlobal(QPointF(100, 100)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &dbl);
  ASSERT_TRUE(PumpUntil([&] { return sink.count == 2; }, 3000));
  EXPECT_EQ(player.get_FullScreen(), 0);
  player.Unadvise(&sink);
}

}  // namespace
