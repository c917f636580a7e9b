#include "audioeditor/program/frmAdvEditor.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "appbase/bindings/advedit_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "appbase/project_file.h"
#include "appbase/time_text.h"
#include "audioeditor/page_thumbnail.h"
#include "audioeditor/play_list_handover.h"
#include "audioeditor/program/advedit_sampling_window.h"
#include "audioeditor/wave_samples.h"
#include "audioeditor/widgets/ZqWaveSegment.h"
#include "audioeditor/widgets/frmAdvSetPos.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/base/working_folders.h"
#include "plat/msg/msg.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/stock_icons.h"
#include "shared/pages/page_rule.h"
#include "shared/projects/heartbeat.h"
#include "shared/projects/modEditor.h"

extern "C" int32_t DllRegisterServer();

namespace wv = audioeditor::waveview;

namespace {

constexpr char kSection[] = "frmAdvEditor";
constexpr char kProgramTitle[] = "Quorvel Audio Editor";
// A seek the player never reports finished ends after this.
constexpr int kSeekBoundMs = 8000;

std::string Lang(const char* key, const char* def = "") { return modLanguage::GetLangText(kSection, key, def); }

bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

int32_t ToInt(const std::string& s) { return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10)); }

void Place(QWidget& w, int left, int top, int width, int height) { w.setGeometry(left, top, width, height); }

struct ButtonDef {
  const char* key;
  const char* caption;
  ui::StockName icon;
};
// The toolbar's buttons in their order; captions are the texts' defaults.
const ButtonDef kButtons[] = {
    {"Undo", "Undo", {"edit-undo", "back"}},
    {"Redo", "Redo", {"edit-redo", "view"}},
    {"Save", "Save", {"document-save", "project"}},
    {"Exit", "Exit", {"application-exit", "status"}},
};

}  // namespace

frmAdvEditor::frmAdvEditor(const appbase::ProjectSession& session)
    : Form(kSection),
      Toolbar1(this, "Toolbar1"),
      ListView(this),
      VideoFrame(this),
      picVideo(this),
      ZqFrame(this),
      zqpHost(this),
      ie(this),
      ProgCtrl(this),
      VcrCtrl(this),
      lSeek(this, "lSeek", "UniLabel", &VcrCtrl),
      lPlayInfo(this, "lPlayInfo", "Label", &VcrCtrl),
      cmdPlay(this, "cmdPlay", "UniButton", &VcrCtrl),
      cmdStop(this, "cmdStop", "UniButton", &VcrCtrl),
      cmdPrev(this, "cmdPrev", "UniButton", &VcrCtrl),
      cmdNext(this, "cmdNext", "UniButton", &VcrCtrl),
      chkAuto(this, "chkAuto", "UniCheck", &VcrCtrl),
      picWaveEditor(this),
      picWaveCtrl(&picWaveEditor),
      cmdImportAudio(this, "cmdImportAudio", "CommandButton", &picWaveCtrl),
      cmdRecAudio(this, "cmdRecAudio", "CommandButton", &picWaveCtrl),
      cmdVolUp(this, "cmdVolUp", "CommandButton", &picWaveCtrl),
      cmdVolDown(this, "cmdVolDown", "CommandButton", &picWaveCtrl),
      cmdZoomIn(this, "cmdZoomIn", "CommandButton", &picWaveCtrl),
      cmdZoomOut(this, "cmdZoomOut", "CommandButton", &picWaveCtrl),
      lTrack1(this, "lTrack1", "Label", &picWaveEditor),
      lTrack2(this, "lTrack2", "Label", &picWaveEditor),
      picTrackGroup(&picWaveEditor),
      picRuler(&picTrackGroup),
      picTrack0(&picTrackGroup, "Track 1"),
      picTrack1(&picTrackGroup, "Track 2"),
      picRulerLine(&picRuler),
      hScrWave(Qt::Horizontal, &picWaveEditor),
      tmrLayout(this, "tmrLayout", 50, false),
      tmrTouchReg(this, "tmrTouchReg", 2000, false),
      TmrFrame(this, "TmrFrame", 100, false),
      tmrSeekBound(this, "tmrSeekBound", kSeekBoundMs, false),
      tmrThumbnail(this, "tmrThumbnail", 500, false),
      mnuSplit(this, "mnuSplit", "&Split", &mnuTrackEdit),
      mnuRemove(this, "mnuRemove", "&Remove", &mnuTrackEdit),
      mnuSetVol(this, "mnuSetVol", "&SetVolume", &mnuTrackEdit),
      session_(session),
      m_view(&ListView) {
  for (const ButtonDef& b : kButtons) {
    QAction* a = Toolbar1.AddButton(b.key, Lang((std::string("Toolbar") + b.key).c_str(), b.caption));
    a->setIcon(ui::StockIcon(b.icon));
    if (std::string(b.key) == "Redo") Toolbar1.AddSeparator();
  }
  Toolbar1.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  Toolbar1.setIconSize(QSize(16, 16));
  Toolbar1.OnButtonClick = [this](const std::string& key) { Toolbar1_ButtonClick(key); };
  ie.setObjectName("ie");
  ie.setAccessibleName("Page");
  ie.hide();
  ie.DocumentComplete = [this](const std::string&) { ie_DocumentComplete(); };
  mnuSep1 = mnuTrackEdit.insertSeparator(mnuSetVol.Action());
  mnuSplit.OnClick = [this] { mnuSplit_Click(); };
  mnuRemove.OnClick = [this] { mnuRemove_Click(); };
  mnuSetVol.OnClick = [this] { mnuSetVol_Click(); };
  tmrThumbnail.OnTimer = [this] {
    tmrThumbnail.SetEnabled(false);
    MakeSlideThumbnail();
  };
  // Every key of the window comes here first, whichever control has it.
  qApp->installEventFilter(this);
  ListView.setObjectName("ListView");
  ListView.setAccessibleName("Slides");
  ListView.setColumnCount(6);
  ListView.setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView.setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView.setSelectionMode(QAbstractItemView::SingleSelection);
  ListView.verticalHeader()->hide();
  VideoFrame.setFrameStyle(QFrame::Box | QFrame::Plain);
  ZqFrame.setFrameStyle(QFrame::Box | QFrame::Plain);
  picVideo.setAccessibleName("Camera");
  picVideo.setAlignment(Qt::AlignCenter);
  ProgCtrl.setAccessibleName("Seek bar");
  ProgCtrl.SetForeColor(8454016);
  ProgCtrl.SetBorderColor(8421631);
  lSeek.hide();
  lSeek.SetUseMnemonic(false);
  lPlayInfo.SetUseMnemonic(false);
  lPlayInfo.setAutoFillBackground(true);
  ui::SetBackColor(&lPlayInfo, 0x000000);
  ui::SetForeColor(&lPlayInfo, 0x00FFFF);
  QFont mono("Courier New", 12, QFont::Bold);
  mono.setStyleHint(QFont::Monospace);
  lPlayInfo.setFont(mono);
  lPlayInfo.SetAlignment(2);
  lPlayInfo.SetCaption("0:00:00.0 / 0:00:00.0");
  lTrack1.SetCaption("Track 1");
  lTrack2.SetCaption("Track 2");
  picTrackGroup.setAccessibleName("Waveform view");
  picRulerLine.setAutoFillBackground(true);
  {
    QPalette red = picRulerLine.palette();
    red.setColor(QPalette::Window, Qt::red);
    picRulerLine.setPalette(red);
    picRulerLine.setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  hScrWave.setAccessibleName("Waveform scroll bar");
  hScrWave.setEnabled(false);
  // Not built in this editor yet: shown so the panel reads as designed.
  cmdImportAudio.OnClick = [this] { cmdImportAudio_Click(); };
  cmdRecAudio.OnClick = [this] { cmdRecAudio_Click(); };
  cmdVolUp.OnClick = [this] {
    if (PlayState() == 1) ExecPlay();
    BatchVolAdjust(25);
  };
  cmdVolDown.OnClick = [this] {
    if (PlayState() == 1) ExecPlay();
    BatchVolAdjust(-25);
  };
  for (ui::CommandButton* b : {&cmdImportAudio, &cmdRecAudio, &cmdVolUp, &cmdVolDown, &cmdZoomIn, &cmdZoomOut})
    b->setAutoDefault(false);

  tmrLayout.OnTimer = [this] { TmrLayout_Timer(); };
  tmrTouchReg.OnTimer = [] { modEditorHeartbeat::WriteHeartbeat(std::time(nullptr)); };
  TmrFrame.OnTimer = [this] { TmrFrame_Timer(); };
  tmrSeekBound.OnTimer = [this] {
    tmrSeekBound.SetEnabled(false);
    if (bSeeking) OnSeekFinish();
  };
  cmdPlay.OnClick = [this] { ExecPlay(); };
  cmdStop.OnClick = [this] { ExecStop(true); };
  cmdNext.OnClick = [this] {
    if (bSeeking) return;
    if (m_grid.CurrIndex < m_grid.Rows()) LoadSlide(m_grid.CurrIndex + 1);
    SetToolbar();
  };
  cmdPrev.OnClick = [this] {
    if (bSeeking) return;
    if (m_grid.CurrIndex > 1) LoadSlide(m_grid.CurrIndex - 1);
    SetToolbar();
  };
  cmdZoomIn.OnClick = [this] {
    if (bSeeking) return;
    const int32_t z = SlideZoomOf(m_grid.CurrIndex);
    if (z <= 1) {
      ui::MsgBox("Exceed the max zoom ratio!");
      return;
    }
    doZoom(static_cast<int32_t>(std::nearbyint(z / 2.0)), false);
  };
  cmdZoomOut.OnClick = [this] {
    if (bSeeking) return;
    if (VisibleWidth() >= GetWaveRightEdge()) {
      ui::MsgBox("Exceed the max zoom out ratio!");
      return;
    }
    doZoom(SlideZoomOf(m_grid.CurrIndex) * 2, false);
  };
  ProgCtrl.ValueChange = [this] {
    if (bSeeking || !m_grid.GetUrl(m_grid.CurrIndex).empty()) return;
    SeekInSlide(static_cast<int32_t>(std::nearbyint(ProgCtrl.value() * static_cast<double>(slideLen))));
  };
  ProgCtrl.MouseMove = [this](float fraction) {
    const auto ms = static_cast<int32_t>(std::nearbyint(fraction * static_cast<double>(slideLen)));
    ProgCtrl.setToolTip(QString::fromStdString(modGlobal::TenthsToTimeStr(std::lrint(ms / 100.0))));
  };
  picRuler.OnClick = [this](int32_t column) {
    SeekAtColumn(column);
    SelectSegsAtPlayLine();
  };
  picRuler.OnRightClick = [this] { ShowTrackEditMenu(false); };
  lPlayInfo.OnClick = [this] { OpenSetPos(); };
  // A click on an empty part of a track selects the track alone.
  picTrack0.OnClick = [this](int32_t column) {
    SetTrackSelected(0, true);
    m_tracks[1].DeSelectAll();
    SeekAtColumn(column);
  };
  picTrack1.OnClick = [this](int32_t column) {
    SetTrackSelected(1, true);
    m_tracks[0].DeSelectAll();
    SeekAtColumn(column);
  };
  connect(&hScrWave, &QScrollBar::valueChanged, this, [this](int v) { ScrollTo(v); });
  connect(&ListView, &QTableWidget::itemSelectionChanged, this, [this] { ListView_SelectionChange(); });
  for (CWaveTrack& t : m_tracks)
    t.onListed = [this](int16_t track) { (track == 0 ? picTrack0 : picTrack1).RaiseLine(); };
  m_grid.Grid(&m_view);
  resize(1024, 720);
}

frmAdvEditor::~frmAdvEditor() {
  qApp->removeEventFilter(this);
  m_setPos.reset();
  for (CWaveTrack& t : m_tracks) t.RemoveAll();
  if (zqplayer) zqplayer->Unadvise(this);
  zqplayer.reset();
  m_grid.Grid(nullptr);
}

bool frmAdvEditor::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    const auto* k = static_cast<QKeyEvent*>(e);
    // Exactly Ctrl with the letter: Ctrl+Shift+Z and Ctrl+Alt+Z are other keys.
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier && (k->key() == Qt::Key_Z || k->key() == Qt::Key_Y)) {
      // A key held while an undo runs starts no second one (bInUndoRedo).
      const bool redo = k->key() == Qt::Key_Y;
      UndoRedo(redo, redo ? "Redo_Click" : "Undo_Click");
      return true;
    }
  }
  return Form::eventFilter(watched, e);
}

// ---- start-up ----

bool frmAdvEditor::MakeTempFolder() {
  const std::string pattern = plat::MakeOwnedFolder(plat::TempFolder(), "_zqAdv_");
  if (pattern.empty()) return false;
  m_advTempFolder = pattern;
  m_advAudioFolder = plat::PathJoin(pattern, "audio");
  std::error_code ec;
  return std::filesystem::create_directory(m_advAudioFolder, ec);
}

void frmAdvEditor::Form_Load() {
  bSeeking = bWebPageShown = bClosing = false;
  modLanguage::LoadFormLang(this);
  SetCaption(Lang("frmAdvEditor", kProgramTitle) + " - " + session_.MediaFile());
  strPlayCaption = Lang("cmdPlay");
  strPauseCaption = Lang("cmdPause");
  cmdPlay.SetCaption(strPlayCaption);
  lSeek.SetCaption(Lang("lSeek"));
  // The tool panel's buttons are narrow: short marks, the tool tips say more.
  const std::pair<ui::CommandButton*, const char*> marks[] = {{&cmdImportAudio, "Imp"}, {&cmdRecAudio, "Rec"},
                                                              {&cmdVolUp, "V+"},        {&cmdVolDown, "V\u2212"},
                                                              {&cmdZoomIn, "+"},        {&cmdZoomOut, "\u2212"}};
  for (const auto& [button, mark] : marks) button->SetCaption(mark);
  mnuSplit.SetCaption(Lang("mnuSplit", "&Split"));
  mnuRemove.SetCaption(Lang("mnuRemove", "&Remove"));
  mnuSetVol.SetCaption(Lang("mnuSetVol", "&Set Volume..."));
  // The machine-wide display option of the original platform is not written
  // here: the picture is drawn by Qt and needs no such setting.
  // Every sound the library codes for this project keeps the project's rate.
  if (const auto rate = bindings::CoreLib().GetAudioBitrate)
    if (const auto set = bindings::AdvEditLib().zqSetAudioBitrate) set(rate(session_.MediaFile().c_str()));
  if (const auto exists = bindings::CoreLib().zqVideoExists)
    bHasVideoRecords = exists(session_.MediaFile().c_str()) > 0;
  bRecording = bSilent = false;
  if (!MakeTempFolder()) {
    ui::MsgBox("The editor's temporary folder cannot be created in " + plat::TempFolder() + ".");
    QTimer::singleShot(0, this, [this] { Unload(); });
    return;
  }
  m_builder = std::make_unique<audioeditor::CPlayListBuilder>(m_advTempFolder);
  m_history = std::make_unique<CHistory>(*this, plat::PathJoin(m_advTempFolder, "step_log_adv.txt"));
  ::DllRegisterServer();
  zqplayer = plat::com::CreateObjectAs<zqplayer::IocxPlayer>(zqplayer::kPlayerProgId);
  if (!zqplayer || !zqplayer->CreateControl(&zqpHost, 320, 240)) {
    zqplayer.reset();
    ui::MsgBox("The player cannot be started. This program will now exit!");
    AbortEditor();
  }
  zqplayer->Advise(this);
  zqplayer->put_uiMode(5);
  zqplayer->put_ShowMenu(0);
  modEditorHeartbeat::WriteHeartbeat(std::time(nullptr));
  tmrLayout.SetEnabled(true);
  tmrTouchReg.SetEnabled(true);
  setWindowState(windowState() | Qt::WindowMaximized);
}

void frmAdvEditor::TmrLayout_Timer() {
  tmrLayout.SetEnabled(false);
  bPlayAfterSeek = false;
  InitLayout();
  m_grid.Redraw(false);
  const int gw = ListView.width();
  ListView.setHorizontalHeaderLabels({QString::fromStdString(modLanguage::GetLangText("frmCommon", "title")),
                                      QString::fromStdString(Lang("oriDuration")), "Pos", "End", "Type", "RecDate"});
  const int widths[] = {std::max(40, gw - 60 - 4), 60, 50, 50, 80, 150};
  for (int c = 0; c < 6; ++c) ListView.setColumnWidth(c, widths[c]);
  ListView.horizontalHeaderItem(1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QApplication::processEvents();
  ListView.setRowCount(0);
  m_grid.Grid(&m_view);
  InitProject();
}

void frmAdvEditor::InitLayout() {
  setWindowState(windowState() | Qt::WindowMaximized);
  ui::DoEvents();
  // A window manager may maximise late: never lay out beyond the screen.
  if (const QScreen* sc = screen()) {
    const QSize frame = frameGeometry().size() - size();
    const QSize room = sc->availableGeometry().size() - frame;
    if (width() > room.width() || height() > room.height())
      resize(std::min(width(), room.width()), std::min(height(), room.height()));
  }
  PlaceControls();
  SetTrackSelected(0, true);
  m_laidOut = true;
}

void frmAdvEditor::resizeEvent(QResizeEvent* e) {
  Form::resizeEvent(e);
  if (!m_laidOut) return;
  PlaceControls();
  UpdateWaveScroll(true, -1);
  UpdateZoomButtons();
}

void frmAdvEditor::PlaceControls() {
  const int W = width(), H = height();
  const int gridLeft = 8, gridTop = 49, gridWidth = 193;
  Place(Toolbar1, 0, 0, W, std::min(gridTop - 3, Toolbar1.sizeHint().height()));
  const int waveHeight = 138;
  const int waveTop = H - waveHeight - 50 + 37;
  const int videoHeight = 137, videoWidth = 192;
  const int videoTop = waveTop - videoHeight - 15;
  Place(VideoFrame, 8, videoTop, videoWidth, videoHeight);
  Place(picVideo, (videoWidth - 160) / 2 + 8, videoTop + 8, 160, 120);
  const int gridHeight = videoTop - gridTop - 9;
  Place(ListView, gridLeft, gridTop, gridWidth, gridHeight);
  const int zqLeft = gridWidth + gridLeft + 7;
  // Room under the player frame for the seek bar and the button bar.
  const int zqHeight = gridHeight + videoHeight - 30 - 10;
  const int zqWidth = W - zqLeft - 24;
  Place(ZqFrame, zqLeft, gridTop, zqWidth, zqHeight);
  int32_t mw = 0, mh = 0;
  if (auto dim = bindings::CoreLib().GetFileHeaderDim) dim(session_.MediaFile().c_str(), &mw, &mh);
  const wv::PlayerRect r = wv::FitPlayer(zqWidth, zqHeight, mw, mh);
  Place(zqpHost, zqLeft + r.left, gridTop + r.top, std::max(1, r.width), std::max(1, r.height));
  // The page view lies exactly over the player; a recording without a
  // picture leaves it the whole frame.
  if (r.width > 0 && r.height > 0) Place(ie, zqpHost.x(), zqpHost.y(), r.width, r.height);
  else Place(ie, zqLeft + 1, gridTop + 1, zqWidth - 2, zqHeight - 2);
  if (zqplayer) {
    if (QWidget* w = zqplayer->window()) w->setGeometry(0, 0, r.width, r.height);
    zqplayer->ResizeTo(r.width, r.height);
  }
  Place(ProgCtrl, zqLeft, gridTop + zqHeight + 6, zqWidth, 10);
  const int vcrWidth = 697, vcrHeight = 22;
  Place(VcrCtrl, vcrWidth >= zqWidth ? zqLeft : (zqWidth - vcrWidth) / 2 + zqLeft, ProgCtrl.y() + 10 + 4, vcrWidth,
        vcrHeight);
  // A frame narrower than the bar's controls gives up the seek notice's room
  // on the left first, so that the check box keeps its caption.
  const int autoWidth = chkAuto.sizeHint().width() + 4;
  const int shift = std::clamp(544 + autoWidth - zqWidth, 0, 56);
  Place(lSeek, 0, 0, 54, vcrHeight);
  Place(lPlayInfo, 56 - shift, 0, 235, vcrHeight);
  Place(cmdPlay, 296 - shift, 0, 57, vcrHeight);
  Place(cmdStop, 352 - shift, 0, 57, vcrHeight);
  Place(cmdPrev, 416 - shift, 0, 57, vcrHeight);
  Place(cmdNext, 472 - shift, 0, 57, vcrHeight);
  Place(chkAuto, 544 - shift, 0, autoWidth, vcrHeight);
  lSeek.raise();
  // The waveform editor: tool panel and track names left, the tracks right.
  const int waveWidth = zqWidth + zqLeft - 8;
  Place(picWaveEditor, 8, waveTop, waveWidth, waveHeight);
  const int groupLeft = zqLeft - 8 + 1, groupWidth = zqWidth - 2;
  const int ctrlWidth = waveWidth - zqWidth + 1;
  const int rulerHeight = 22, scrollHeight = 17;
  const int trackHeight = (waveHeight - rulerHeight - scrollHeight - 2) / 2;
  Place(picWaveCtrl, 0, 0, ctrlWidth - 6, rulerHeight);
  Place(lTrack1, 4, rulerHeight + 1, ctrlWidth - 10, trackHeight);
  Place(lTrack2, 4, rulerHeight + 2 + trackHeight, ctrlWidth - 10, trackHeight);
  Place(picTrackGroup, groupLeft, 0, groupWidth, rulerHeight + 2 * trackHeight + 2);
  Place(picRuler, 0, 0, wv::kCanvasWidth, rulerHeight);
  Place(picTrack0, 0, rulerHeight + 1, wv::kCanvasWidth, trackHeight);
  Place(picTrack1, 0, rulerHeight + 2 + trackHeight, wv::kCanvasWidth, trackHeight);
  Place(picRulerLine, 0, 0, 1, rulerHeight);
  Place(hScrWave, groupLeft - 1, picTrackGroup.height() + 1, groupWidth + 2, scrollHeight);
  hScrWave.setPageStep(groupWidth - 3);
  hScrWave.setSingleStep(static_cast<int>(std::nearbyint((groupWidth - 3) / 12.0)));
  LayoutWaveButtons();
}

void frmAdvEditor::LayoutWaveButtons() {
  const int S = picWaveCtrl.width(), h = picWaveCtrl.height() + 1;
  const int w = static_cast<int>(std::nearbyint(S / 6.0 + 1));
  ui::CommandButton* order[] = {&cmdImportAudio, &cmdRecAudio, &cmdVolUp, &cmdVolDown, &cmdZoomIn, &cmdZoomOut};
  int left = 0;
  for (int i = 0; i < 6; ++i) {
    const int width = i == 5 ? S - left + 2 : w;
    order[i]->setGeometry(left, 0, width, h);
    left += width - 1;
  }
  const std::pair<const char*, const char*> tips[] = {
      {"tipImportAudio", "Import Audio"}, {"tipRecAudio", "Record Audio"}, {"tipVolUp", "Volume Up"},
      {"tipVolDown", "Volume Down"},      {"tipZoomIn", "Zoom In"},        {"tipZoomOut", "Zoom Out"}};
  for (int i = 0; i < 6; ++i) {
    const QString tip = QString::fromStdString(Lang(tips[i].first, tips[i].second));
    order[i]->setToolTip(tip);
    order[i]->setAccessibleName(tip);
  }
}

void frmAdvEditor::InitProject() {
  CProjectFile& project = session_.Project();
  if (!project.Load(plat::PathJoin(session_.Folder(), "project.zqp"))) {
    ui::MsgBox(Lang("msgZqpError", "The project file cannot be read."));
    return;
  }
  std::string media = session_.MediaFile();
  zqplayer->SetFile(media);
  // A project without index items (one made from the installation's
  // template): its recording is one slide; with nothing recorded there is
  // nothing to edit.
  if (project.IndexItem.empty()) {
    const int64_t length = project.duration() > 0 ? project.duration() : zqplayer->GetDuration();
    if (length <= 0) {
      ui::MsgBox(Lang("msgNoRecording", "This project holds no recording yet: there is nothing to edit."));
      EnableAudioTools(false);
      return;
    }
    if (project.duration() <= 0) project.set_duration(length);
    project.AddIndex(project.title, "0", "", "", "", std::to_string(length), false, -1);
  }
  zqplayer->LoadCursorFile(plat::PathJoin(session_.Folder(), "icons/cursor.gif"));
  zqplayer->SetVideoWindowOffset(picVideo.x() - zqpHost.x(), picVideo.y() - zqpHost.y(), 160, 120);
  const QPixmap photo(QString::fromStdString(plat::PathJoin(session_.Folder(), project.PhotoFile)));
  if (!project.PhotoFile.empty() && !photo.isNull()) picVideo.setPixmap(photo.scaled(picVideo.size()));

  m_grid.Redraw(false);
  m_grid.duration = static_cast<int32_t>(project.duration());
  for (const CIndexItem& it : project.IndexItem) m_grid.Append(it.title, it.pos, it.RecDate, it.Url, "");
  m_grid.Update();
  m_grid.Redraw(true);
  m_grid.SetShowIndex(project.IndexType != "UL");
  m_selecting = true;
  m_grid.SelectedRow(1);
  m_selecting = false;

  OriginalVolPercent = 100;
  m_builder->SrcFiles = {session_.MediaFile()};
  const size_t n = static_cast<size_t>(std::max(0, m_grid.Rows()));
  SlideWaveLoaded.assign(n, false);
  SlideZoom.assign(n, 1);
  audioeditor::ResetSlideList(m_slides, m_grid);
  LoadSlide(1);
  SetToolbar();
  m_inte.Load(plat::PathJoin(session_.Folder(), "inteIndex.txt"), static_cast<int32_t>(project.duration()));
}

// ---- slides ----

void frmAdvEditor::LoadSlide(int32_t index) {
  CloseSetPos();
  if (index < 1 || index > m_grid.Rows()) index = 1;
  if (bSeeking || m_grid.Rows() < 1) return;
  TmrFrame.SetEnabled(false);
  m_selecting = true;
  m_grid.SelectedRow(index);
  m_selecting = false;
  slideLen = m_slides.GetLen(m_grid.CurrIndex);
  const std::string url = m_grid.GetUrl(m_grid.CurrIndex);
  if (!url.empty()) {
    ShowPage(url);
    return;
  }
  bWebPageShown = false;
  ShowPlayerAgain();
  SetPosInfo(m_slides.GetPos(m_grid.CurrIndex));
  ShowSlideWave();
  m_grid.SetFocus();
  zqSeekTo(m_slides.GetPos(index));
}

void frmAdvEditor::ShowPage(const std::string& url) {
  bWebPageShown = true;
  // Only a folder of the project, through the name check, ever reaches the view.
  const std::string folder = editorPages::PageFolderOf(session_.Folder(), url);
  if (ie.isHidden()) ie.show();
  ie.raise();
  if (folder.empty()) ie.Blank();
  else ie.Navigate(plat::PathJoin(session_.Folder(), url), folder);
  cmdPlay.setEnabled(false);
  cmdStop.setEnabled(false);
  ProgCtrl.SetEnabled(false);
  SetSliderPos(0);
  lPlayInfo.SetCaption(wv::kPagePositionText);
  for (CWaveTrack& t : m_tracks) {
    t.SwitchSlide(m_grid.CurrIndex);
    for (int32_t n = 1; n <= t.Count(); ++n) t.item(n).Redraw();
  }
  picRuler.DrawRuler(0, 0);
  EnableAudioTools(false);
}

void frmAdvEditor::ShowPlayerAgain() {
  if (zqpHost.isVisible() && ie.isHidden()) return;
  zqpHost.show();
  if (ie.isVisible()) {
    ie.hide();
    ie.Blank();
  }
  cmdPlay.setEnabled(true);
  cmdStop.setEnabled(true);
  ProgCtrl.SetEnabled(true);
  EnableAudioTools(true);
}

void frmAdvEditor::EnableAudioTools(bool bEnabled) {
  for (ui::CommandButton* b : {&cmdImportAudio, &cmdRecAudio, &cmdVolUp, &cmdVolDown, &cmdZoomIn, &cmdZoomOut})
    b->setEnabled(bEnabled);
  picRuler.setEnabled(bEnabled);
  lTrack1.setEnabled(bEnabled);
  lTrack2.setEnabled(bEnabled);
}

void frmAdvEditor::ie_DocumentComplete() {
  if (!bWebPageShown) return;
  if (zqpHost.isVisible()) zqpHost.hide();
  tmrThumbnail.SetInterval(1000);
  tmrThumbnail.SetEnabled(true);
  m_grid.SetFocus();
}

void frmAdvEditor::MakeSlideThumbnail() {
  namespace pg = audioeditor::pages;
  const std::string url = m_grid.GetUrl(m_grid.CurrIndex);
  if (url.empty() || !bWebPageShown) return;
  const std::string name = pg::ThumbnailName(url);
  if (name.empty()) {
    modDebug::AppendErrLog("tmrThumbnail_Timer: the page address " + url + " names no page folder");
    return;
  }
  const std::string folder = plat::PathJoin(session_.Folder(), name);
  std::error_code ec;
  // Each page's own video size: a page without a video is captured whole.
  std::optional<pg::VideoSize> video;
  if (std::filesystem::exists(plat::PathJoin(folder, "player.swf"), ec)) {
    std::string xml;
    if (!ReadWhole(plat::PathJoin(folder, "video.xml"), xml) || !(video = pg::ReadVideoSize(xml))) {
      modDebug::AppendErrLog("tmrThumbnail_Timer: " + plat::PathJoin(folder, "video.xml") + " gives no video size");
      return;
    }
  }
  const std::string thumbs = plat::PathJoin(session_.Folder(), "thumbnails");
  const std::string thumb = plat::PathJoin(thumbs, name + ".jpg");
  if (std::filesystem::exists(thumb, ec)) return;
  std::filesystem::create_directories(thumbs, ec);
  ui::DoEvents();
  const QPoint origin = ie.mapToGlobal(QPoint(0, 0));
  const pg::Rect area{origin.x(), origin.y(), origin.x() + ie.width() - 1, origin.y() + ie.height() - 1};
  const pg::Rect r = pg::CaptureRect(area, video);
  QScreen* sc = screen();
  if (!sc || r.right <= r.left || r.bottom <= r.top) return;
  const QPixmap shot = sc->grabWindow(0, r.left - sc->geometry().x(), r.top - sc->geometry().y(),
                                      r.right - r.left + 1, r.bottom - r.top + 1);
  const std::string temp = plat::PathJoin(thumbs, "temp.jpg");
  if (shot.isNull() ||
      !shot.scaled(pg::kThumbWidth, pg::kThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
           .save(QString::fromStdString(temp), "JPG")) {
    modDebug::AppendErrLog("tmrThumbnail_Timer: the thumbnail " + temp + " cannot be written");
    return;
  }
  std::filesystem::rename(temp, thumb, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    modDebug::AppendErrLog("tmrThumbnail_Timer: the thumbnail " + thumb + " cannot be written");
  }
}

void frmAdvEditor::Toolbar1_ButtonClick(const std::string& key) {
  TmrFrame.SetEnabled(false);
  if (key == "Undo") Undo_Click();
  else if (key == "Redo") Redo_Click();
  else if (key == "Save") Save_Click();
  else if (key == "Exit") Exit_Click();
}

void frmAdvEditor::ListView_SelectionChange() {
  if (m_selecting || bSeeking || bClosing) return;
  const int row = m_grid.SelectedRow();
  if (row < 1) return;
  if (row != m_grid.CurrIndex) {
    ExecStop(false);
    LoadSlide(row);
  }
  SetToolbar();
}

void frmAdvEditor::SetToolbar() {
  // The project can only be saved when there is something to undo.
  const bool canUndo = m_history && m_history->CanUndo();
  if (QAction* a = Toolbar1.Button("Save")) a->setEnabled(canUndo);
  if (QAction* a = Toolbar1.Button("Undo")) a->setEnabled(canUndo);
  if (QAction* a = Toolbar1.Button("Redo")) a->setEnabled(m_history && m_history->CanRedo());
  cmdPrev.setEnabled(m_grid.CurrIndex > 1);
  cmdNext.setEnabled(m_grid.CurrIndex < m_grid.Rows());
  NameSegments();
}

// ---- playback ----

void frmAdvEditor::ExecPlay() {
  if (bSeeking || !zqplayer) return;
  if (zqplayer->get_PlayState() == 1) {
    zqplayer->Pause();
    cmdPlay.SetCaption(strPlayCaption);
    TmrFrame.SetEnabled(false);
    SetToolbar();
  } else {
    zqplayer->Play();
    cmdPlay.SetCaption(strPauseCaption);
    cmdNext.setEnabled(false);
    cmdPrev.setEnabled(false);
    TmrFrame.SetEnabled(true);
  }
}

void frmAdvEditor::ExecStop(bool bToSlideStart) {
  if (bSeeking || !zqplayer) return;
  const int32_t start = m_slides.GetPos(m_grid.CurrIndex);
  if (zqplayer->GetPos() == start && zqplayer->get_PlayState() == 0) return;
  if (bToSlideStart) {
    zqplayer->Stop();
    zqSeekTo(start);
  } else {
    zqplayer->Pause();
  }
  cmdPlay.SetCaption(strPlayCaption);
  TmrFrame.SetEnabled(false);
  SetToolbar();
}

void frmAdvEditor::zqSeekTo(int32_t pos) {
  if (bSeeking || pos < 0 || !zqplayer) return;
  setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  lSeek.show();
  lSeek.repaint();
  bSeeking = true;
  m_grid.CurrIndex = m_slides.GetIndex(pos);
  SetSliderPos(pos - m_slides.GetPos(m_grid.CurrIndex));
  audioeditor::PlayerPlayListTarget target(*zqplayer);
  const audioeditor::PlayListInputs in{m_slides, m_grid, SlideWaveLoaded, m_tracks, OriginalVolPercent};
  if (!m_builder->BuildAndSendPlayList(in, bSilent, target)) {
    bSeeking = false;
    lSeek.hide();
    AbortEditor();
  }
  tmrSeekBound.SetEnabled(true);
  // A refused position never reports back: end the seek at once.
  if (zqplayer->SetPos(pos) != zqplayer::S_OK) OnSeekFinish();
}

void frmAdvEditor::OnSeekFinish() {
  if (!bSeeking) return;
  bSeeking = false;
  tmrSeekBound.SetEnabled(false);
  lSeek.hide();
  const int32_t pos = zqplayer ? zqplayer->GetPos() : 0;
  const int32_t row = std::max(1, m_slides.GetIndex(pos));
  m_selecting = true;
  m_grid.SelectedRow(row);
  m_selecting = false;
  slideLen = m_slides.GetLen(m_grid.CurrIndex);
  const int32_t offset = pos - m_slides.GetPos(m_grid.CurrIndex);
  SetSliderPos(offset);
  lPlayInfo.SetCaption(wv::PositionText(offset, slideLen));
  QApplication::restoreOverrideCursor();
  setEnabled(true);
  if (bPlayAfterSeek) {
    ExecPlay();
    bPlayAfterSeek = false;
  }
  SetToolbar();
  UpdateZoomButtons();
  CloseIfPending();
}

void frmAdvEditor::CloseIfPending() {
  if (!m_closePending || bSeeking || m_busy > 0 || bClosing) return;
  QTimer::singleShot(0, this, [this] {
    if (m_closePending && !bSeeking && m_busy == 0 && !bClosing) Unload();
  });
}

void frmAdvEditor::SeekInSlide(int32_t offsetMs) {
  if (bSeeking || !zqplayer) return;
  if (zqplayer->get_PlayState() == 1) {
    bPlayAfterSeek = true;
    zqplayer->Pause();
    TmrFrame.SetEnabled(false);
  }
  const int32_t row = m_grid.CurrIndex;
  zqSeekTo(wv::SeekTargetInSlide(m_slides.GetPos(row), m_slides.GetEnd(row), offsetMs));
}

void frmAdvEditor::TmrFrame_Timer() {
  if (!zqplayer || bSeeking) return;
  const int32_t ms = zqplayer->GetPos();
  const int32_t row = m_grid.CurrIndex;
  if (ms >= m_slides.duration() - 200) {
    if (!bRecording) SetPosInfo(m_slides.duration());
    ExecStop(false);
  } else if (ms > m_slides.GetEnd(row) - 200) {
    if (!bRecording) SetPosInfo(m_slides.GetEnd(row));
    if (chkAuto.Value() == 1 && row < m_grid.Rows()) {
      ExecPlay();
      // A page row starts no seek: resume only when the next row plays.
      bPlayAfterSeek = m_grid.GetUrl(row + 1).empty();
      cmdNext.OnClick();
    } else {
      ExecStop(false);
    }
  } else if (!bRecording) {
    SetPosInfo(ms);
  }
}

void frmAdvEditor::SetPosInfo(int32_t ms) {
  const int32_t start = m_slides.GetPos(m_grid.CurrIndex);
  if (ms < start) {
    ui::MsgBox("Error: index=" + std::to_string(m_grid.CurrIndex) + ", ms=" + std::to_string(ms) +
                   ", StartPos=" + m_grid.GetPos(m_grid.CurrIndex),
               ui::vbOKOnly, "SetPosInfo");
    return;
  }
  SetSliderPos(ms - start);
  lPlayInfo.SetCaption(wv::PositionText(ms - start, slideLen));
}

void frmAdvEditor::SetSliderPos(int32_t msTime) {
  if (slideLen != 0) {
    ProgCtrl.set_value(static_cast<float>(msTime) / static_cast<float>(slideLen));
    SetPlayLine(msTime);
  } else {
    ProgCtrl.set_value(0);
    SetPlayLine(0);
  }
}

void frmAdvEditor::SeekAtColumn(int32_t column) {
  if (bSeeking || bWebPageShown) return;
  SeekInSlide(PixelToMs(column));
}

// ---- the waveform view ----

int32_t frmAdvEditor::VisibleWidth() const { return picTrackGroup.width(); }

int32_t frmAdvEditor::SlideZoomOf(int32_t row) const {
  if (row < 1 || static_cast<size_t>(row) > SlideZoom.size()) return 1;
  return SlideZoom[static_cast<size_t>(row - 1)];
}

double frmAdvEditor::MsToPixel(int32_t ms) const { return wv::MsToPixelAtZoom(ms, SlideZoomOf(m_grid.CurrIndex)); }

int32_t frmAdvEditor::PixelToMs(int32_t x) const { return wv::PixelToMs(x, SlideZoomOf(m_grid.CurrIndex)); }

int16_t frmAdvEditor::GetLastSegIndex() const {
  int16_t found = 0;
  double lastColumn = 0;
  for (const CWaveTrack& t : m_tracks) {
    for (int32_t n = 1; n <= t.Count(); ++n) {
      const IWaveSegment& s = t.item(n);
      if (s.slideIndex != m_grid.CurrIndex) continue;
      if (s.Left + s.Width - 1 > lastColumn) {
        lastColumn = std::nearbyint(s.Left + s.Width - 1);
        found = s.segIndex;
      }
    }
  }
  return found;
}

int32_t frmAdvEditor::GetWaveRightEdge() const {
  const int16_t last = GetLastSegIndex();
  for (const CWaveTrack& t : m_tracks)
    if (const IWaveSegment* s = t.Find(last)) return static_cast<int32_t>(std::nearbyint(s->Left + s->Width));
  return 0;
}

void frmAdvEditor::UpdateWaveScroll(bool bKeepRatio, int32_t newValue) {
  const int32_t edge = bRecording ? wv::kCanvasWidth : GetWaveRightEdge();
  m_scroll = wv::NextScroll(m_scroll, edge, VisibleWidth(), bKeepRatio, newValue);
  const QSignalBlocker quiet(hScrWave);
  hScrWave.setRange(0, m_scroll.enabled ? m_scroll.max : 0);
  hScrWave.setValue(m_scroll.value);
  hScrWave.setEnabled(m_scroll.enabled);
  ScrollTo(m_scroll.value);
}

void frmAdvEditor::ScrollTo(int32_t value) {
  m_scroll.value = value;
  picRuler.move(-value, picRuler.y());
  picTrack0.move(-value, picTrack0.y());
  picTrack1.move(-value, picTrack1.y());
}

void frmAdvEditor::SetPlayLine(int32_t ms) {
  const int x = static_cast<int>(MsToPixel(ms)) - 1;
  for (QWidget* line : {&picTrack0.PlayLine(), &picTrack1.PlayLine(), &picRulerLine}) line->move(x, 0);
  const int32_t v = wv::FollowPlayLine(m_scroll, x, VisibleWidth(), hScrWave.pageStep());
  if (v != m_scroll.value) hScrWave.setValue(v);
}

void frmAdvEditor::DrawRuler(int32_t length) {
  picRuler.DrawRuler(length, GetWaveRightEdge());
  picRulerLine.raise();
}

void frmAdvEditor::UpdateZoomButtons() {
  if (bWebPageShown) return;
  const int32_t len = m_slides.GetLen(m_grid.CurrIndex);
  const int32_t zoom = SlideZoomOf(m_grid.CurrIndex);
  cmdZoomOut.setEnabled(wv::CanZoomOut(len, zoom, VisibleWidth()));
  cmdZoomIn.setEnabled(wv::CanZoomIn(len, zoom));
}

void frmAdvEditor::UpdateSlideLayout(int16_t segIndex) {
  if (segIndex == -1) segIndex = GetLastSegIndex();
  const int32_t row = m_grid.CurrIndex;
  const IWaveSegment* seg = nullptr;
  for (const CWaveTrack& t : m_tracks)
    if (!seg) seg = t.Find(segIndex);
  if (seg && seg->posEnd != m_slides.GetEnd(row)) {
    CloseSetPos();
    const int32_t newLen = seg->posEnd - m_slides.GetPos(row);
    const int32_t oldLen = m_slides.GetLen(row);
    m_slides.SetLen(row, newLen);
    m_grid.ShowLength(row, newLen);
    for (CWaveTrack& t : m_tracks) t.ShiftPos(row + 1, newLen - oldLen);
  }
  UpdateWaveScroll(false, -1);
  UpdateZoomButtons();
}

void frmAdvEditor::ShowSlideWave() {
  const int32_t row = m_grid.CurrIndex;
  if (row < 1 || static_cast<size_t>(row) > SlideWaveLoaded.size()) return;
  if (SlideWaveLoaded[static_cast<size_t>(row - 1)]) {
    for (CWaveTrack& t : m_tracks) t.SwitchSlide(row);
    doZoom(SlideZoomOf(row), true);
  } else {
    LoadSlideWave();
    m_tracks[1].SwitchSlide(row);
  }
  for (int t = 0; t < 2; ++t)
    for (int32_t n = 1; n <= m_tracks[static_cast<size_t>(t)].Count(); ++n)
      m_tracks[static_cast<size_t>(t)].item(n).Redraw();
  SetTrackSelected(0, true);
  NameSegments();
}

void frmAdvEditor::LoadSlideWave() {
  const int32_t row = m_grid.CurrIndex;
  SlideWaveLoaded[static_cast<size_t>(row - 1)] = true;
  const int32_t srcPos = ToInt(m_grid.GetPos(row)), srcEnd = ToInt(m_grid.GetEnd(row));
  const int32_t len = ToInt(m_grid.GetLen(row));
  const int32_t blocks = static_cast<int32_t>(std::nearbyint(len / 64.0));
  const auto d = static_cast<int16_t>(2 * row);
  auto seg = LoadWaveSegControl(d, 0);
  seg->Left = 0;
  const wv::InitialFit fit = wv::FitSlide(blocks, VisibleWidth());
  seg->Width = static_cast<float>(fit.width);
  SlideZoom[static_cast<size_t>(row - 1)] = fit.zoom;
  std::vector<int16_t> samples(static_cast<size_t>(std::max(0, blocks)));
  if (blocks > 0) {
    audioeditor::AdvEditSamplingWindow window(*this);
    audioeditor::GetWaveSamples(session_.MediaFile(), samples, srcPos, srcEnd, blocks, true, window);
  }
  if (!m_tracks[0].Add(std::move(seg), d, row, 0, m_slides.GetPos(row), m_slides.GetEnd(row), std::move(samples),
                       session_.MediaFile(), srcPos, srcEnd, 100)) {
    ui::MsgBox("The wave segment cannot be created. This program will now exit!");
    AbortEditor();
  }
  m_tracks[0].SwitchSlide(row);
  UpdateSlideLayout(d);
  DrawRuler(len);
  UpdateZoomButtons();
}

void frmAdvEditor::doZoom(int32_t zoom, bool bResetView) {
  const int32_t row = m_grid.CurrIndex;
  if (row < 1 || static_cast<size_t>(row) > SlideZoom.size()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SlideZoom[static_cast<size_t>(row - 1)] = zoom;
  const int32_t start = m_slides.GetPos(row);
  for (CWaveTrack& t : m_tracks) {
    for (int32_t n = 1; n <= t.Count(); ++n) {
      IWaveSegment& s = t.item(n);
      if (s.slideIndex != row) continue;
      const wv::SegmentPlace place = wv::LayOutSegment(s.pos, s.posEnd, start, zoom);
      s.Left = place.left;
      s.Width = place.width;
      s.Redraw();
    }
  }
  UpdateSlideLayout(-1);
  if (bResetView) {
    SetPlayLine(0);
    UpdateWaveScroll(false, 0);
  } else {
    SetPlayLine(zqplayer ? zqplayer->GetPos() - start : 0);
    UpdateWaveScroll(true, -1);
  }
  DrawRuler(m_slides.GetLen(row));
  UpdateZoomButtons();
  SelectSegsAtPlayLine();
  QApplication::restoreOverrideCursor();
}

void frmAdvEditor::SetTrackSelected(int track, bool selected) {
  m_tracks[static_cast<size_t>(track)].selected = selected;
  m_tracks[static_cast<size_t>(1 - track)].selected = !selected;
  picTrack0.SetSelected(m_tracks[0].selected);
  picTrack1.SetSelected(m_tracks[1].selected);
}

// ---- keys, closing, shutdown ----

void frmAdvEditor::Exit_Click() {
  if (!bSeeking) Unload();
}

void frmAdvEditor::ReleaseOutside() {
  tmrTouchReg.SetEnabled(false);
  TmrFrame.SetEnabled(false);
  modEditorHeartbeat::AgeHeartbeat();
  if (zqplayer) zqplayer->Stop();
  if (!m_advTempFolder.empty() && modGlobal::RemoveFolder(m_advTempFolder)) m_advTempFolder.clear();
}

void frmAdvEditor::Form_Unload(bool& cancel) {
  // A close asked while seeking, saving or importing (their progress lets
  // events through) is kept and done once that has ended.
  if (bSeeking || m_busy > 0 || bClosing) {
    cancel = true;
    if (!bClosing) m_closePending = true;
    return;
  }
  m_closePending = false;
  // From here a second close waits for this one.
  bClosing = true;
  ExecStop(false);
  const uint64_t until = plat::GetTickCount64() + 200;
  while (plat::GetTickCount64() < until) {
    ui::DoEvents();
    plat::Sleep(10);
  }
  if (m_history && m_history->CanUndo()) {
    const int answer = ui::MsgBox(Lang("msgIsSave", "The audio has been edited. Do you want to save the project?"),
                                  ui::vbYesNoCancel | ui::vbQuestion, kProgramTitle);
    if (answer == ui::vbCancel) {
      cancel = true;
      bClosing = false;
      return;
    }
    // A save that fails keeps the window and its edits.
    if (answer == ui::vbYes && !SaveProject()) {
      cancel = true;
      bClosing = false;
      return;
    }
  }
  CloseSetPos();
  ie.Blank();
  // Each step runs whatever the one before did.
  ClearFolder(m_grid);
  if (!modGlobal::ProjectFolder.empty() && modGlobal::RemoveFolder(modGlobal::ProjectFolder))
    modGlobal::ProjectFolder.clear();
  ReleaseOutside();
}

void frmAdvEditor::AbortEditor() {
  // A seek ends by itself or by its bound; wait no longer than that.
  appbase::PolledJob seek;
  seek.position = [this] { return bSeeking ? 0 : -1; };
  seek.intervalMs = 100;
  seek.stallLimitMs = kSeekBoundMs;
  appbase::WaitForJob(seek);
  bSeeking = false;
  ExecStop(false);
  ReleaseOutside();
  std::_Exit(1);
}
