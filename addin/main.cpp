// QuorvelAddin: starts Impress accepting our bridge on this user's pipe (or
// joins the one it started before), puts the add-in's command bars into its
// windows and runs the commands, until Impress ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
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
#include "addin/frmRecStatus.h"
#include "addin/frmTopmost.h"
#include "addin/frmViewer.h"
#include "addin/project_mapping.h"
#include "addin/slide_helpers.h"
#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/capture_monitor.h"
#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/frmExecCmd.h"
#include "appbase/frmMask.h"
#include "appbase/frmStatus.h"
#include "appbase/globals.h"
#include "appbase/project_helpers.h"
#include "appbase/project_session.h"
#include "export/frmCompress.h"
#include "export/frmExportMp4.h"
#include "export/frmExportQuorvel7.h"
#include "export/frmMp3.h"
#include "export/frmSWF.h"
#include "export/frmWMV.h"
#include "plat/base/paths.h"
#include "plat/office/addin_pipe.h"
#include "plat/office/show_window_x11.h"
#include "plat/office/uno_office.h"
#include "plat/proc/process.h"
#include "plat/ui/app.h"
#include "recording/area/frmChangeRes.h"
#include "recording/frmAbout.h"
#include "recording/keep_awake.h"
#include "recording/modEncoder.h"
#include "recording/options/frmConfig.h"
#include "recording/options/frmDevice.h"
#include "recording/options/frmVolMsg.h"
#include "recording/options/frmVolSetting.h"
#include "recording/project_checks.h"
#include "recording/recorder_state.h"
#include "shared/projects/open_project.h"
#include "upload/frmUpload.h"
#include "upload/frmYtUpload.h"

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

template <class F>
void ShowModal() {
  F form;
  form.Show(true);
}

template <class F>
void ShowModal(const appbase::ProjectSession& session) {
  F form(session);
  form.Show(true);
}

bool ShowDialog(const std::string& form, office::Application* presentation, const appbase::ProjectSession& session) {
  if (form == "frmAbout") {
    ShowModal<recorder::frmAbout>();
  } else if (form == "frmConfig") {
    ShowModal<recorder::frmConfig>(session);
  } else if (form == "frmDevice") {
    recorder::frmDevice dialog(session);
    dialog.DialogMode = 0;
    dialog.Show(true);
  } else if (form == "frmChangeRes") {
    ChangeResForm().Show(true);
  } else if (form == "frmVolSetting") {
    modGlobal::VolumeDialogResult = 2;
    ShowModal<recorder::frmVolSetting>();
    return modGlobal::VolumeDialogResult == 1;
  } else if (form == "frmCompress") {
    ShowModal<frmCompress>(session);
  } else if (form == "frmUpload") {
    frmUpload dialog(session);
    dialog.ppAppObj = [presentation](const std::string& title, const std::string& author) {
      if (!presentation) return;
      presentation->SetDocumentProperty("Title", title);
      presentation->SetDocumentProperty("Author", author);
    };
    dialog.Show(true);
  } else if (form == "frmYtUpload") {
    ShowModal<frmYtUpload>(session);
  } else if (form == "frmSWF") {
    ShowModal<frmSWF>(session);
  } else if (form == "frmExportMp4") {
    ShowModal<frmExportMp4>(session);
  } else if (form == "frmWMV") {
    ShowModal<frmWMV>(session);
  } else if (form == "frmMp3") {
    ShowModal<frmMp3>(session);
  } else if (form == "frmExportQuorvel7") {
    ShowModal<frmExportQuorvel7>(session);
  }
  return true;
}

// The recorder's -regpath run only enters the project in the recent
// documents; a recorder that hangs is not waited for without end.
constexpr uint32_t kRegPathWaitMs = 10000;

void RunRecorder(const std::vector<std::string>& args) {
  std::vector<std::string> argv{plat::PathJoin(plat::ProgramFolder(), "Quorvel")};
  argv.insert(argv.end(), args.begin(), args.end());
  plat::Process p;
  if (!p.Start(argv, {true, ""})) return;
  if (!p.Wait(kRegPathWaitMs)) p.Terminate();
}

bool PrepareCapture(const appbase::ProjectSession& session) {
  using namespace modGlobal;
  if (!CheckProjectDrive(session.MediaFolder())) return false;
  if (!CheckMediaSizeLimit(0)) return false;
  if (IsEditorRunning()) return false;
  // The show fills its monitor: its window stands at the screen's origin.
  return LoadMaskForms(0, 0, session);
}

void UnloadMasks() {
  if (Mask1Form().IsLoaded()) Mask1Form().Unload();
  if (Mask2Form().IsLoaded()) Mask2Form().Unload();
}

void ShowStatus(const std::string& text) {
  frmStatus& st = StatusForm();
  if (text.empty()) {
    if (st.IsLoaded()) st.Unload();
    return;
  }
  st.lStatus.SetCaption(text);
  st.Show(false);
  st.repaint();
}

// A question that opens while a slide show fills the screen would stand
// behind the show from its first click on: it becomes the show's transient,
// which the window manager keeps above it.
class QuestionsAboveTheShow : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show) return false;
    auto* w = qobject_cast<QWidget*>(o);
    // The windows round the show (masks, badge, status) keep out of it.
    if (!w || !w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating)) return false;
    if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog) return false;
    // After Qt's own show, which sets the window's transient as it maps it.
    QTimer::singleShot(0, w, [w] {
      if (!w->isVisible()) return;
      if (const uint32_t show = office::FindShowWindow())
        office::KeepAboveShow(static_cast<uint32_t>(w->winId()), show);
    });
    return false;
  }
};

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
  // Impress closing mid-call on the bridge is a failed call, not our end.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  ui::EnsureApplication();
  modGlobal::AppIdentity = "QuorvelAddin";
  modGlobal::SetCommandArgs(argc, argv);
  recorder::RegisterOptionForms();
  std::vector<std::string> files(argv + 1, argv + argc);
  office::Poster post = [](std::function<void()> f) {
    QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
  };

  // An add-in of ours already holds Impress: it gets the files.  Otherwise
  // a fresh private pipe is recorded for the Impress started here.
  std::string pipe;
  plat::Process impress;
  {
    office::AddinPipeRecord record;
    bool handedOver = false;
    std::string error;
    const office::PipeChoice choice = office::ChooseAddinPipe(
        record,
        [&](const std::string& name) {
          auto running = office::UnoOffice::Connect(name, {}, post, &error);
          if (!running) return false;
          handedOver = running->OpenDocuments(files, &error);
          running->Disconnect();
          return true;
        },
        kConnectTimeoutMs);
    if (choice.joined) {
      if (!handedOver) std::fprintf(stderr, "QuorvelAddin: %s\n", error.c_str());
      return handedOver ? 0 : 1;
    }
    if (choice.name.empty()) {
      std::fprintf(stderr, "QuorvelAddin: no private pipe can be made in %s\n", plat::AppRuntimeFolder().c_str());
      return 1;
    }
    pipe = choice.name;
    // Started while the record is locked: a second launcher waits for
    // this Impress instead of starting one of its own.
    if (!impress.Start(office::ImpressCommandLine(pipe, files), {true, ""})) {
      std::fprintf(stderr, "QuorvelAddin: Impress cannot be started: %s\n", impress.Error().c_str());
      record.Remove();
      return 1;
    }
  }

  modGlobal::InitGlobals();
  // The presentation's project, mapped anew for each command, is seen
  // through this one session.
  const appbase::ProjectSession session = appbase::ProjectSession::Program();
  addin::Services services;
  office::UnoOffice* office = nullptr;
  services.MapPresentationProject = [&office] { return addin::MapPresentationProject(*office, RunAndWait); };
  services.IsEmptyProject = [](const std::string& media) {
    auto f = bindings::CoreLib().IsEmptyProject;
    return f ? f(media.c_str()) : -1;
  };
  services.OpenProject = [](bool bNew) { return modInit::OpenProject(bNew); };
  services.RunAndWait = RunAndWait;
  services.ShowDialog = [&office, session](const std::string& form) { return ShowDialog(form, office, session); };
  services.GetOptimizeLevel = [](const std::string& media) {
    auto f = bindings::ConvertLib().GetOptimizeLevel;
    return f ? f(media.c_str()) : -1;
  };
  services.GetLength = [](const std::string& media) -> int64_t {
    auto f = bindings::CoreLib().GetLength;
    return f ? f(media.c_str()) : 0;
  };
  services.PictureSize = [](const std::string& media) {
    int32_t w = 0, h = 0;
    if (auto f = bindings::CoreLib().GetFileHeaderDim) f(media.c_str(), &w, &h);
    return std::pair<int32_t, int32_t>{w, h};
  };
  services.WriteAbstract = [&office, session] {
    if (office) modSlide::WriteAbstract(*office, session);
  };
  services.ProgramInstalled = [](const std::string& program) {
    return plat::IsFile(plat::PathJoin(plat::ProgramFolder(), program));
  };
  services.StartProgram = [](const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{plat::PathJoin(plat::ProgramFolder(), program)};
    argv.insert(argv.end(), args.begin(), args.end());
    plat::Process p;
    if (p.Start(argv)) p.Detach();
  };
  services.OpenPage = [](const std::string& page) { plat::ShellOpen(page); };
  services.KeepAwake = [](bool hold) {
    if (hold)
      keepAwake::Hold();
    else
      keepAwake::Release();
  };
  services.BeforeShow = [&office, session] {
    if (!addin::MapPresentationProject(*office, RunAndWait)) return false;
    const double w = office->SlideWidth(), h = office->SlideHeight();
    if (w > 0 && h > 0) {
      modGlobal::SlideWidth = static_cast<float>(w);
      modGlobal::SlideHeight = static_cast<float>(h);
    }
    modGlobal::KeepCaptureAnswers(true);
    const bool ok = PrepareCapture(session);
    UnloadMasks();
    // The recording's start maps the project again, under the show.
    modGlobal::RemoveFolder(modGlobal::ProjectFolder);
    modGlobal::ProjectFolder.clear();
    if (!ok) modGlobal::KeepCaptureAnswers(false);
    return ok;
  };
  services.Curtain = [](bool show) {
    if (show)
      addin::TopmostForm().Show(false);
    else
      addin::TopmostForm().Unload();
  };
  addin::dsrImagePowerPoint addinObject(services);
  addinObject.recordPicture = RecordPicture();

  addin::ViewerServices viewerServices;
  viewerServices.MapPresentationProject = services.MapPresentationProject;
  viewerServices.OpenProject = services.OpenProject;
  viewerServices.PrepareCapture = [session] {
    const bool ok = PrepareCapture(session);
    // The answers given before the show served this start only.
    modGlobal::KeepCaptureAnswers(false);
    return ok;
  };
  viewerServices.UnloadMasks = UnloadMasks;
  viewerServices.StartEncoding = [] { return modEncoder::StartEncoder(); };
  viewerServices.StopEncoding = [] { return modEncoder::StopEncoder(); };
  viewerServices.RunRecorder = RunRecorder;
  viewerServices.ShowStatus = ShowStatus;
  viewerServices.UnloadCurtain = [] {
    if (addin::TopmostForm().IsLoaded()) addin::TopmostForm().Unload();
  };
  viewerServices.RecStatus = [](bool show) {
    if (show)
      addin::RecStatusForm().Show(false);
    else if (addin::RecStatusForm().IsLoaded())
      addin::RecStatusForm().Unload();
  };
  addin::frmViewer viewer(addinObject, viewerServices, session);
  QuestionsAboveTheShow questionsAboveTheShow;
  app.installEventFilter(&questionsAboveTheShow);
  // The windows round the show never take the presenter's keys from it.
  Mask1Form().setAttribute(Qt::WA_ShowWithoutActivating, true);
  Mask2Form().setAttribute(Qt::WA_ShowWithoutActivating, true);
  StatusForm().setAttribute(Qt::WA_ShowWithoutActivating, true);
  modEncoder::ShowWindowAlive = [&addinObject] {
    try {
      return addinObject.PptApplication && addinObject.PptApplication->SlideShowRunning();
    } catch (const office::Error&) {
      return false;
    }
  };

  office::Events events;
  events.CommandClick = [&addinObject](const std::string& id) { addinObject.NotesButton(id); };
  events.SlideShowBegin = [&viewer] { viewer.PptApp_SlideShowBegin(); };
  events.SlideShowNextSlide = [&viewer] { viewer.PptApp_SlideShowNextSlide(); };
  events.SlideShowEnd = [&viewer] { viewer.PptApp_SlideShowEnd(); };
  events.PresentationClose = [&viewer](const std::string& name) { viewer.PptApp_PresentationClose(name); };
  bool bridgeGone = false;
  events.Disconnected = [&bridgeGone, &viewer] {
    bridgeGone = true;
    // A show being recorded keeps what was recorded when Impress goes.
    viewer.HostGone();
    qApp->quit();
  };

  // Impress may end before it ever answers (its window closed at once).
  std::string error;
  std::unique_ptr<office::UnoOffice> connection = office::UnoOffice::ConnectWithin(
      pipe, events, post, kConnectTimeoutMs, [&impress] { return !impress.IsRunning(); }, &error);
  if (!connection) {
    std::fprintf(stderr, "QuorvelAddin: no connection to Impress: %s\n", error.c_str());
    if (impress.IsRunning()) impress.Terminate();
    office::ForgetAddinPipe(pipe);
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
      viewer.HostGone();
      qApp->quit();
      return;
    }
    lastWindow.stop();
    hostEnded = true;
    viewer.HostGone();
    addinObject.OnDisconnection();
    connection->TerminateHost();
    qApp->quit();
  });
  lastWindow.start(1000);

  // The slide shows' beginnings and ends are looked for a few times a
  // second (their slides are told by the shows themselves).
  QTimer showWatch;
  QObject::connect(&showWatch, &QTimer::timeout, [&] { connection->WatchSlideShows(); });
  showWatch.start(250);

  addinObject.OnConnection(*connection);
  const int rc = app.exec();
  showWatch.stop();
  viewer.HostGone();
  addinObject.OnDisconnection();
  connection->Disconnect();
  connection.reset();
  // When Impress ended, its launcher process is reaped; when the add-in was
  // asked to end, Impress goes on by itself.
  if (hostEnded || bridgeGone) {
    impress.Wait(10000);
    office::ForgetAddinPipe(pipe);
  }
  return rc;
}
