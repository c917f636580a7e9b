#include "plat/ui/app.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <thread>

#include "plat/msg/msg.h"
#include "plat/ui/accessible_names.h"

namespace ui {
namespace {

QSocketNotifier* g_pump = nullptr;

int Dpi(bool x) {
  if (!qApp) return 96;
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return 96;
  int dpi = static_cast<int>((x ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY()) + 0.5);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

void EnsureApplication() {
  if (!qApp) {
    static int argc = 1;
    static char name[] = "brivanta";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives for the rest of the process
  }
  // A program ends through its own exit paths (its main form's unload), never
  // because a message box or dialog closed while only tool windows remain.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallMessagePump();
  InstallAccessibleNames();
}

void InstallMessagePump() {
  if (g_pump || !qApp || QThread::currentThread() != qApp->thread()) return;
  g_pump = new QSocketNotifier(plat::ThreadWakeFd(), QSocketNotifier::Read, qApp);
  QObject::connect(g_pump, &QSocketNotifier::activated, [] { plat::PumpMessages(); });
}

void DoEvents() {
  if (qApp) QCoreApplication::processEvents(QEventLoop::AllEvents);
  plat::PumpMessages();
}

void DoEventsFor(int milliseconds) {
  if (!qApp || QThread::currentThread() != qApp->thread()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    plat::PumpMessages();
    return;
  }
  InstallMessagePump();
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
  plat::PumpMessages();
}

int TwipsPerPixelX() { return 1440 / Dpi(true); }
int TwipsPerPixelY() { return 1440 / Dpi(false); }

}  // namespace ui
