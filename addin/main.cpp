// QuorvelAddin: starts Impress accepting our bridge on this user's pipe (or
// joins the one it started before), puts the add-in's command bars into its
// windows and runs the commands, until Impress ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

#include "addin/dsrImagePowerPoint.h"
#include "addin/project_mapping.h"
#include "appbase/common_text.h"
#include "appbase/core_api.h"
#include "appbase/file_ops.h"
#include "appbase/frmExecCmd.h"
#include "appbase/globals.h"
#include "editor/open_project.h"
#include "plat/base/paths.h"
#include "plat/office/uno_office.h"
#include "plat/proc/process.h"
#include "plat/ui/app.h"
#include "recorder/area/frmChangeRes.h"
#include "recorder/frmAbout.h"
#include "recorder/keep_awake.h"
#include "recorder/options/frmConfig.h"
#include "recorder/options/frmDevice.h"
#include "recorder/options/frmVolMsg.h"
#include "recorder/options/frmVolSetting.h"
#include "recorder/recorder_state.h"

namespace {

constexpr unsigned kConnectTimeoutMs = 120000;  // Impress's first start in a new account is slow

int signalPipe[2] = {-1, -1};
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

// The record button's picture from the desktop's icon theme, our own as
// the fallback, written where Impress can read it.
std::string RecordPicture() {
  QIcon icon = QIcon::fromTheme("media-record");
  QImage img = icon.isNull() ? QImage() : icon.pixmap(24, 24).toImage();
  const std::string ours = plat::PathJoin(plat::ProgramFolder(), "icons/record.png");
  if (img.isNull()) img.load(QString::fromStdString(ours));
  if (img.isNull()) return "";
  const std::string path = plat::PathJoin(plat::AppRuntimeFolder(), "QuorvelAddin-record.png");
  return img.save(QString::fromStdString(path), "PNG") ? path : "";
}

void RunAndWait(const std::string& program, const std::vector<std::string>& args) {
  frmExecCmd exec;
  exec.InitCmdArgs(plat::PathJoin(plat::ProgramFolder(), program), args);
  exec.Show(true);
}

bool ShowDialog(const std::string& form) {
  if (form == "frmAbout") {
    recorder::frmAbout about;
    about.Show(true);
  } else if (form == "frmConfig") {
    recorder::frmConfig dialog;
    dialog.Show(true);
  } else if (form == "frmDevice") {
    recorder::frmDevice dialog;
    dialog.DialogMode = 0;
    dialog.Show(true);
  } else if (form == "frmChangeRes") {
    ChangeResForm().Show(true);
  } else if (form == "frmVolSetting") {
    modGlobal::VolumeDialogResult = 2;
    recorder::frmVolSetting dialog;
    dialog.Show(true);
    return modGlobal::VolumeDialogResult == 1;
  }
  return true;
}

bool WaitForPresentationWindow(office::UnoOffice& office) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kConnectTimeoutMs) {
    try {
      if (office.PresentationWindowReady()) return true;
    } catch (const office::Error&) {
      return false;  // Impress went away
    }
    QThread::msleep(250);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::EnsureApplication();
  modGlobal::AppIdentity = "QuorvelAddin";
  modGlobal::SetCommandArgs(argc, argv);
  recorder::RegisterOptionForms();
  std::vector<std::string> files(argv + 1, argv + argc);
  const std::string pipe = office::AddinPipeName();

  office::Poster post = [](std::function<void()> f) {
    QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
  };

  // An add-in of ours already holds Impress: it gets the files.
  {
    std::string error;
    if (auto running = office::UnoOffice::Connect(pipe, {}, post, &error)) {
      const bool ok = running->OpenDocuments(files, &error);
      running->Disconnect();
      if (!ok) std::fprintf(stderr, "QuorvelAddin: %s\n", error.c_str());
      return ok ? 0 : 1;
    }
  }

  plat::Process impress;
  if (!impress.Start(office::ImpressCommandLine(pipe, files), {true, ""})) {
    std::fprintf(stderr, "QuorvelAddin: Impress cannot be started: %s\n", impress.Error().c_str());
    return 1;
  }

  modGlobal::InitGlobals();
  addin::Services services;
  office::UnoOffice* office = nullptr;
  services.MapPresentationProject = [&office] { return addin::MapPresentationProject(*office, RunAndWait); };
  services.IsEmptyProject = [](const std::string& media) {
    auto f = appbase::Core().IsEmptyProject;
    return f ? f(media.c_str()) : -1;
  };
  services.OpenProject = [](bool bNew) { return modInit::OpenProject(bNew); };
  services.RunAndWait = RunAndWait;
  services.ShowDialog = ShowDialog;
  services.OpenPage = [](const std::string& page) { plat::ShellOpen(page); };
  services.KeepAwake = [](bool hold) {
    if (hold)
      keepAwake::Hold();
    else
      keepAwake::Release();
  };
  addin::dsrImagePowerPoint addinObject(services);
  addinObject.recordPicture = RecordPicture();

  office::Events events;
  events.CommandClick = [&addinObject](const std::string& id) { addinObject.NotesButton(id); };
  bool bridgeGone = false;
  events.Disconnected = [&bridgeGone] {
    bridgeGone = true;
    qApp->quit();
  };

  // Impress may end before it ever answers (its window closed at once).
  std::string error;
  std::unique_ptr<office::UnoOffice> connection = office::UnoOffice::ConnectWithin(
      pipe, events, post, kConnectTimeoutMs, [&impress] { return !impress.IsRunning(); }, &error);
  if (!connection) {
    std::fprintf(stderr, "QuorvelAddin: no connection to Impress: %s\n", error.c_str());
    if (impress.IsRunning()) impress.Terminate();
    return 1;
  }
  office = connection.get();
  // Impress's own set-up must be over before the add-in changes its
  // windows (its UI configuration locks against a document still loading).
  if (!WaitForPresentationWindow(*connection)) {
    std::fprintf(stderr, "QuorvelAddin: Impress shows no presentation\n");
    return 1;
  }

  // A termination request ends the add-in as Impress's end does; Impress
  // stays open.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
  }
  QSocketNotifier onSignal(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&onSignal, &QSocketNotifier::activated, [] { qApp->quit(); });

  // Started with the bridge's accept string, Impress stays running unseen
  // when its last window closes: that is the end of Impress for the user,
  // so the add-in ends it.
  bool hostEnded = false;
  QTimer lastWindow;
  QObject::connect(&lastWindow, &QTimer::timeout, [&] {
    try {
      if (connection->WindowCount() > 0) return;
    } catch (const office::Error&) {
      hostEnded = true;
      qApp->quit();
      return;
    }
    lastWindow.stop();
    hostEnded = true;
    addinObject.OnDisconnection();
    connection->TerminateHost();
    qApp->quit();
  });
  lastWindow.start(1000);

  addinObject.OnConnection(*connection);
  const int rc = app.exec();
  addinObject.OnDisconnection();
  connection->Disconnect();
  connection.reset();
  // When Impress ended, its launcher process is reaped; when the add-in was
  // asked to end, Impress goes on by itself.
  if (hostEnded || bridgeGone) impress.Wait(10000);
  return rc;
}
