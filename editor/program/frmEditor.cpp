#include "editor/program/frmEditor.h"
#include "editor/program/frmSetVol.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <ctime>
#include <filesystem>

#include "appbase/bindings/advedit_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_helpers.h"
#include "appbase/project_media.h"
#include "editor/program/frmInteIndex.h"
#include "editor/program/frmSetPos.h"
#include "editor/program/frmTrimSetting.h"
#include "plat/base/paths.h"
#include "plat/com/com.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/stock_icons.h"
#include "shared/model/inte_remap.h"
#include "shared/projects/basMain.h"
#include "shared/projects/editor_globals.h"
#include "shared/projects/heartbeat.h"
#include "shared/projects/modEditor.h"

namespace {

using modEditorState::bResumePlay;
using modEditorState::bSeeking;
using modEditorState::nVolPercent;

std::string Lang(const char* key, const char* def = "") { return modLanguage::GetLangText("frmEditor", key, def); }

struct ButtonDef {
  const char* key;
  const char* caption;
  ui::StockName icon;
};

// The toolbar's buttons in their order; captions are the texts' defaults.
const ButtonDef kButtons[] = {
    {"Delete", "Delete", {"edit-delete", "cut"}},
    {"AddIndex", "Split", {"list-add", "project-new"}},
    {"RemoveIndex", "Merge", {"list-remove", "back"}},
    {"Edit", "Edit", {"document-edit", "pen"}},
    {"Up", "Up", {"go-up", "up"}},
    {"Down", "Down", {"go-down", "dropdown"}},
    {"Left", "Unindent", {"format-indent-less", "back"}},
    {"Right", "Indent", {"format-indent-more", "view"}},
    {"Undo", "Undo", {"edit-undo", "back"}},
    {"Redo", "Redo", {"edit-redo", "view"}},
    {"Import", "Import", {"document-import", "project-new"}},
    {"Export", "Export", {"document-send", "project"}},
    {"Save", "Save", {"document-save", "project"}},
    {"Exit", "Exit", {"application-exit", "status"}},
};

// Tooltips of single-byte captions, by key.
const std::pair<const char*, const char*> kTips[] = {
    {"Delete", "Delete Index"}, {"AddIndex", "Split Index"}, {"RemoveIndex", "Merge to the Previous Index"},
    {"Edit", "Edit Title"},     {"Up", "Move Up"},           {"Down", "Move Down"},
    {"Left", "Unindent"},       {"Right", "Indent"},         {"InsertVideo", "Insert Video"},
    {"InsertHtml", "Insert Html File"}, {"InsertFile", "Insert Files"}, {"Import", "Import Project"},
    {"Export", "Export Project"}, {"Undo", "Undo"},          {"Redo", "Redo"},
    {"Save", "Save Project"},   {"Exit", "Exit"},
};

bool IsSingleByte(const QString& caption) {
  for (QChar c : caption)
    if (c.unicode() > 0x7F) return false;
  return true;
}

}  // namespace

frmEditor::frmEditor(const appbase::ProjectSession& session)
    : Form("frmEditor"),
      Toolbar1(this, "Toolbar1"),
      ListView(this),
      chkIndexType(this, "chkIndexType"),
      chkDefaultCursor(this, "chkDefaultCursor"),
      lImportInteIndex(this, "lImportInteIndex"),
      lCursorSetting(this, "lCursorSetting"),
      VideoFrame(this, "VideoFrame"),
      picVideo(this, "picVideo", "PictureBox", &VideoFrame),
      ZqFrame(this, "ZqFrame"),
      zqpBorder(this, "zqpBorder"),
      ie(this),
      playerHost(this),
      ProgCtrl(this),
      picMarkerIn(this, "picMarkerIn"),
      picMarkerOut(this, "picMarkerOut"),
      VcrCtrl(this),
      cmdPlay(this, "cmdPlay", "CommandButton", &VcrCtrl),
      cmdStop(this, "cmdStop", "CommandButton", &VcrCtrl),
      cmdPrevFrame(this, "cmdPrevFrame", "CommandButton", &VcrCtrl),
      cmdNextFrame(this, "cmdNextFrame", "CommandButton", &VcrCtrl),
      cmdPrev(this, "cmdPrev", "CommandButton", &VcrCtrl),
      cmdNext(this, "cmdNext", "CommandButton", &VcrCtrl),
      TrimPic(this, "TrimPic", "CommandButton", &VcrCtrl),
      cmdSetVol(this, "cmdSetVol", "CommandButton", &VcrCtrl),
      cmdThumb(this, "cmdThumb", "CommandButton", &VcrCtrl),
      chkAuto(this, "chkAuto", "CheckBox", &VcrCtrl),
      lPlayInfo(this, "lPlayInfo", "Label", &VcrCtrl),
      lSeek(this, "lSeek"),
      picInsertLine(this),
      frametxtEdit(this),
      txtEdit(&frametxtEdit),
      mnuDelete(this, "mnuDelete", "Delete", &LvMenu),
      mnuMerge(this, "mnuMerge", "Merge", &LvMenu),
      mnuEdit(this, "mnuEdit", "Edit", &LvMenu),
      mnuUp(this, "mnuUp", "Up", &LvMenu),
      mnuDown(this, "mnuDown", "Down", &LvMenu),
      mnuUnindent(this, "mnuUnindent", "Unindent", &LvMenu),
      mnuIndent(this, "mnuIndent", "Indent", &LvMenu),
      mnuExport(this, "mnuExport", "Export", &LvMenu),
      TmrLayout(this, "TmrLayout", 50, false),
      tmrTouchReg(this, "tmrTouchReg", 2000, false),
      TmrFrame(this, "TmrFrame", 100, false),
      tmrEdit(this, "tmrEdit", 100, false),
      tmrShowLvMenu(this, "tmrShowLvMenu", 50, false),
      tmrSeekGuard(this, "tmrSeekGuard", 500, false),
      session_(session),
      m_view(&ListView) {
  lImportInteIndex.setCursor(Qt::PointingHandCursor);
  lImportInteIndex.setStyleSheet("color: #0645ad; text-decoration: underline;");
  lImportInteIndex.hide();
  lImportInteIndex.OnClick = [this] { lImportInteIndex_Click(); };
  lCursorSetting.setCursor(Qt::PointingHandCursor);
  lCursorSetting.setStyleSheet("color: #0645ad; text-decoration: underline;");
  lCursorSetting.OnClick = [this] { lCursorSetting_Click(); };
  lCursorSetting.setWordWrap(false);
  lCursorSetting.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ListView.setObjectName("ListView");
  ListView.setAccessibleName("Index");
  ListView.setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView.setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView.setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView.verticalHeader()->hide();
  ListView.viewport()->installEventFilter(this);
  ListView.installEventFilter(this);
  playerHost.setObjectName("zqplayer");
  playerHost.setAccessibleName("Player");
  VcrCtrl.setObjectName("VcrCtrl");
  ProgCtrl.setObjectName("ProgCtrl");
  ProgCtrl.setAccessibleName("Seek bar");

  for (const ButtonDef& b : kButtons) {
    QAction* a = Toolbar1.AddButton(b.key, modLanguage::GetLangText("frmEditor", std::string("Toolbar") + b.key, b.caption));
    a->setIcon(ui::StockIcon(b.icon));
    m_keys.push_back(b.key);
    if (std::string(b.key) == "Right" || std::string(b.key) == "Export") Toolbar1.AddSeparator();
  }
  Toolbar1.OnButtonClick = [this](const std::string& key) { Toolbar1_ButtonClick(key); };

  ZqFrame.setFrameShape(QFrame::NoFrame);
  zqpBorder.setFrameShape(QFrame::Box);
  zqpBorder.setStyleSheet("border: 1px solid #808080;");
  ie.setObjectName("ie");
  ie.setAccessibleName("Page");
  ie.hide();
  ie.DocumentComplete = [this](const std::string&) { ie_DocumentComplete(); };
  lSeek.hide();
  // A small triangle pointing down at the bar.
  for (auto [pic, colour] : {std::pair<ui::Label*, QColor>{&picMarkerIn, QColor(0, 140, 0)},
                             std::pair<ui::Label*, QColor>{&picMarkerOut, QColor(200, 0, 0)}}) {
    QPixmap tri(11, 9);
    tri.fill(Qt::transparent);
    QPainter p(&tri);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(11, 0), QPoint(5, 9)}));
    p.end();
    pic->setPixmap(tri);
    pic->setFixedSize(11, 9);
  }
  picMarkerIn.setAccessibleName("Trim begin");
  picMarkerOut.setAccessibleName("Trim end");
  picMarkerIn.hide();
  picMarkerOut.hide();
  lPlayInfo.SetUseMnemonic(false);
  lPlayInfo.setStyleSheet("color: yellow; background: black; padding: 2px 6px;");
  QFont mono("Courier New", 12, QFont::Bold);
  mono.setStyleHint(QFont::Monospace);
  lPlayInfo.setFont(mono);
  lPlayInfo.SetCaption("0:00:00.0 / 0:00:00.0");
  lPlayInfo.setWordWrap(false);
  lPlayInfo.setMinimumWidth(lPlayInfo.fontMetrics().horizontalAdvance(" 00:00:00.0 / 00:00:00.0 ") + 12);
  picInsertLine.setObjectName("picInsertLine");
  picInsertLine.setStyleSheet("background: #202020;");
  picInsertLine.hide();
  frametxtEdit.setFrameShape(QFrame::NoFrame);
  frametxtEdit.hide();
  txtEdit.setObjectName("txtEdit");
  txtEdit.setAccessibleName("Title");
  txtEdit.installEventFilter(this);
  LvMenu.insertSeparator(mnuUp.Action());
  LvMenu.insertSeparator(mnuExport.Action());
  auto* vcr = new QHBoxLayout(&VcrCtrl);
  vcr->setContentsMargins(0, 0, 0, 0);
  vcr->setSpacing(4);
  for (QWidget* w : std::initializer_list<QWidget*>{&cmdPrev, &cmdPrevFrame, &cmdPlay, &cmdStop, &cmdNextFrame,
                                                    &cmdNext, &lPlayInfo, &TrimPic, &cmdSetVol, &cmdThumb, &chkAuto})
    vcr->addWidget(w);

  cmdPlay.OnClick = [this] { cmdPlay_Click(); };
  cmdStop.OnClick = [this] { ExecStop(true); };
  cmdNextFrame.OnClick = [this] { cmdNextFrame_Click(); };
  cmdPrevFrame.OnClick = [this] { cmdPrevFrame_Click(); };
  cmdNext.OnClick = [this] { cmdNext_Click(); };
  cmdPrev.OnClick = [this] { cmdPrev_Click(); };
  TrimPic.OnClick = [this] { TrimPic_Click(); };
  cmdSetVol.OnClick = [this] { cmdSetVol_Click(); };
  cmdThumb.OnClick = [this] { cmdThumb_Click(); };
  tmrThumbnail.OnTimer = [this] {
    tmrThumbnail.SetEnabled(false);
    CreatePageThumbnail(false);
  };
  lPlayInfo.OnClick = [this] { lPlayInfo_Click(); };
  chkIndexType.OnClick = [this] { chkIndexType_Click(); };
  chkDefaultCursor.OnClick = [this] { chkDefaultCursor_Click(); };
  ProgCtrl.MouseUp = [this] { ProgCtrl_MouseUp(); };
  ProgCtrl.MouseMove = [this](float f) { ProgCtrl_MouseMove(f); };
  mnuDelete.OnClick = [this] { Delete_Click(); };
  mnuMerge.OnClick = [this] { RemoveIndex_Click(); };
  mnuEdit.OnClick = [this] { Edit_Click(); };
  mnuUp.OnClick = [this] { MoveUp_Click(); };
  mnuDown.OnClick = [this] { MoveDown_Click(); };
  mnuUnindent.OnClick = [this] { IndentLeft_Click(); };
  mnuIndent.OnClick = [this] { IndentRight_Click(); };
  mnuExport.OnClick = [this] { Export_Click(); };
  TmrLayout.OnTimer = [this] { TmrLayout_Timer(); };
  tmrTouchReg.OnTimer = [] { modEditorHeartbeat::WriteHeartbeat(std::time(nullptr)); };
  TmrFrame.OnTimer = [this] { TmrFrame_Timer(); };
  tmrSeekGuard.OnTimer = [this] { tmrSeekGuard_Timer(); };
  tmrEdit.OnTimer = [this] {
    tmrEdit.SetEnabled(false);
    Edit_Click();
  };
  tmrShowLvMenu.OnTimer = [this] {
    if (bSeeking) return;
    tmrShowLvMenu.SetEnabled(false);
    ShowLvMenu();
  };
  connect(&ListView, &QTableWidget::itemSelectionChanged, this, [this] { ListView_SelectionChange(); });
  m_grid.Grid(&m_view);
}

frmEditor::~frmEditor() {
  if (zqplayer) zqplayer->Unadvise(this);
  m_inteDialog.reset();
  m_setPos.reset();
  m_trim.reset();
  zqplayer.reset();
  m_grid.Grid(nullptr);
}

void frmEditor::Report(const std::string& what, const std::string& proc) { modDebug::ShowDebugMsg(what, proc); }

void frmEditor::CreatePlayer() {
  // The player library sits beside the program.
  const std::string lib = plat::PathJoin(plat::ProgramFolder(), "libzqplayer6.so");
  plat::com::RegisterServer(zqplayer::kPlayerProgId, lib);
  plat::com::CreateStatus status = plat::com::CreateStatus::Ok;
  zqplayer = plat::com::CreateObjectAs<zqplayer::IocxPlayer>(zqplayer::kPlayerProgId, &status);
  if (!zqplayer || !zqplayer->CreateControl(&playerHost, 320, 240)) {
    zqplayer.reset();
    Report("The player control cannot be created (" + lib + ")", "Form_Load");
    return;
  }
  zqplayer->Advise(this);
}

void frmEditor::Form_Load() {
  bSeeking = false;
  m_bPageShown = false;
  m_bUnloading = false;
  m_bInitDone = false;
  nVolPercent = 100;
  m_nTrimBegin = m_nTrimEnd = -1;
  modLanguage::LoadFormLang(this);
  mnuDelete.SetCaption(Lang("ToolbarDelete", "Delete"));
  mnuMerge.SetCaption(Lang("ToolbarRemoveIndex", "Merge"));
  mnuEdit.SetCaption(Lang("ToolbarEdit", "Edit"));
  mnuUp.SetCaption(Lang("ToolbarUp", "Up"));
  mnuDown.SetCaption(Lang("ToolbarDown", "Down"));
  mnuUnindent.SetCaption(Lang("ToolbarLeft", "Unindent"));
  mnuIndent.SetCaption(Lang("ToolbarRight", "Indent"));
  mnuExport.SetCaption(Lang("ToolbarExport", "Export"));
  SetCaption(session_.MediaFile() + " - " + Lang("frmEditor", "Quorvel Editor"));
  m_strPlayCaption = Lang("cmdPlay", "Play");
  m_strPauseCaption = Lang("cmdPause", "Pause");
  cmdPlay.SetCaption(m_strPlayCaption);
  chkDefaultCursor.SetCaption(Lang("chkDefaultCursor", "Default cursor"));
  lImportInteIndex.SetCaption(Lang("lImportInteIndex", "Collected index points..."));
  lCursorSetting.SetCaption(Lang("lCursorSetting", "Picture..."));
  // The machine-wide display setting of the original has no counterpart here.
  if (const auto bitrate = bindings::CoreLib().GetAudioBitrate) {
    if (const auto set = bindings::AdvEditLib().zqSetAudioBitrate) set(bitrate(session_.MediaFile().c_str()));
  }
  m_strCursorPic.clear();
  CreatePlayer();
  if (zqplayer) {
    zqplayer->put_uiMode(5);
    zqplayer->put_ShowMenu(0);
  }
  TmrLayout.SetEnabled(true);
  modEditorHeartbeat::WriteHeartbeat(std::time(nullptr));
  tmrTouchReg.SetEnabled(true);
  showMaximized();
}

void frmEditor::SetupGrid() {
  ListView.setColumnCount(6);
  const std::string title = modLanguage::GetLangText("frmCommon", "title", "Title");
  const std::string len = modLanguage::GetLangText("frmCommon", "duration", "Length");
  ListView.setHorizontalHeaderLabels({QString::fromStdString(title), QString::fromStdString(len), "Pos", "End",
                                      "Type", "RecDate"});
  const int widths[] = {ListView.width() - 60, 60, 50, 50, 80, 150};
  for (int c = 0; c < 6; ++c) ListView.setColumnWidth(c, std::max(widths[c], 40));
  ListView.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ListView.horizontalHeaderItem(1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void frmEditor::resizeEvent(QResizeEvent* e) {
  Form::resizeEvent(e);
  // The window manager maximises when it likes: the controls follow the
  // size the window ends up with.
  if (m_bLaidOut) InitLayout();
}

void frmEditor::TmrLayout_Timer() {
  // The layout is made for the maximised window; the window manager may
  // take a moment to give it that size.
  if (!isMaximized() && ++m_nLayoutWaits < 40) return;
  TmrLayout.SetEnabled(false);
  bResumePlay = false;
  try {
    InitLayout();
    m_bLaidOut = true;
    m_grid.Redraw(false);
    SetupGrid();
    m_grid.Redraw(true);
    QApplication::processEvents();
    InitProject();
    m_inte.Load(session_.Folder() + "/inteIndex.txt", m_grid.duration);
    m_bInteLinkShown = true;
    PlaceInteLink();
  } catch (const std::exception& e) {
    Report(e.what(), "TmrLayout");
  }
}

void frmEditor::SetToolbarTips() {
  const bool single = !Toolbar1.Buttons().empty() && IsSingleByte(Toolbar1.Buttons().front()->text());
  for (QAction* a : Toolbar1.Buttons()) {
    if (!single) {
      a->setToolTip(a->text());
      continue;
    }
    const std::string key = ui::Toolbar::KeyOf(a);
    for (const auto& [k, tip] : kTips)
      if (key == k) a->setToolTip(tip);
  }
}

void frmEditor::InitLayout() {
  const int W = width(), H = height();
  const bool single = !Toolbar1.Buttons().empty() && IsSingleByte(Toolbar1.Buttons().front()->text());
  if (single) SetToolbarTips();
  // The captions are cut for the window's size of now, not of earlier.
  if (m_fullCaptions.empty())
    for (QAction* a : Toolbar1.Buttons()) m_fullCaptions.push_back(a->text());
  const std::vector<QAction*> buttons = Toolbar1.Buttons();
  for (size_t i = 0; i < buttons.size() && i < m_fullCaptions.size(); ++i) buttons[i]->setText(m_fullCaptions[i]);
  Toolbar1.setGeometry(0, 0, W, Toolbar1.sizeHint().height());
  if (Toolbar1.sizeHint().width() > W + 20) {
    if (!single) SetToolbarTips();
    for (QAction* a : Toolbar1.Buttons()) a->setText(QString::fromStdString(editorRules::CutCaption(a->text().toStdString())));
  }
  const int gridTop = Toolbar1.height() + 3;
  // The player buttons take the width of their captions (not the style's
  // least width), so that the whole row fits the window.
  for (ui::CommandButton* b : {&cmdPrev, &cmdPrevFrame, &cmdStop, &cmdNextFrame, &cmdNext, &TrimPic, &cmdSetVol,
                               &cmdThumb})
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 20);
  const QFontMetrics pm = cmdPlay.fontMetrics();
  cmdPlay.setFixedWidth(std::max(pm.horizontalAdvance(QString::fromStdString(m_strPlayCaption)),
                                 pm.horizontalAdvance(QString::fromStdString(m_strPauseCaption))) + 20);
  VcrCtrl.adjustSize();
  int32_t w = 0, h = 0;
  if (const auto dim = bindings::CoreLib().GetFileHeaderDim) dim(session_.MediaFile().c_str(), &w, &h);
  const editorRules::Layout l = editorRules::ComputeLayout(W, H, gridTop, ListView.height(), VcrCtrl.width(), w, h);
  auto place = [](QWidget& c, const editorRules::Rect& r) { c.setGeometry(r.left, r.top, r.width, r.height); };
  place(VideoFrame, l.videoFrame);
  picVideo.setGeometry(l.picVideo.left - l.videoFrame.left, l.picVideo.top - l.videoFrame.top, 160, 120);
  // The box carries its caption (the pen icon's place); the cursor dialog's
  // label follows it on the same line.
  const int boxW = std::min(chkDefaultCursor.sizeHint().width() + 4, 193 - lCursorSetting.sizeHint().width() - 6);
  chkDefaultCursor.setGeometry(l.chkDefaultCursor.left, l.chkDefaultCursor.top, boxW, 25);
  lCursorSetting.setGeometry(l.chkDefaultCursor.left + boxW + 6, l.chkDefaultCursor.top, 193 - boxW - 6, 25);
  place(chkIndexType, l.chkIndexType);
  place(ListView, l.grid);
  if (m_bInteLinkShown) PlaceInteLink();
  place(ZqFrame, l.zqFrame);
  ZqFrame.lower();
  if (!l.videoPlaced) {
    // No picture size: the player keeps the frame's centre at no size.
    Report("The picture size of the recording cannot be read", "InitLayout");
  }
  place(playerHost, l.player);
  place(zqpBorder, l.border);
  zqpBorder.lower();
  place(ie, l.player);
  if (zqplayer) {
    if (QWidget* win = zqplayer->window()) win->setGeometry(0, 0, l.player.width, l.player.height);
    zqplayer->ResizeTo(l.player.width, l.player.height);
  }
  place(ProgCtrl, l.progCtrl);
  VcrCtrl.move(l.vcrLeft, l.vcrTop);
  lSeek.adjustSize();
  lSeek.move(l.zqFrame.left + (l.zqFrame.width - lSeek.width()) / 2, l.zqFrame.top + 4);
}

void frmEditor::InitProject() {
  modDebug::DebugStep = "load project";
  if (!zqp1.Load(session_.Folder() + "/project.zqp")) {
    ui::MsgBox(Lang("msgZqpError", "The project file of this project cannot be read."), ui::vbExclamation);
    return;
  }
  const auto getLength = bindings::CoreLib().GetLength;
  const int32_t length = getLength ? getLength(session_.MediaFile().c_str()) : 0;
  if (length != zqp1.duration()) {
    zqp1.set_duration(length);
    zqp1.Save(session_.Folder() + "/project.zqp");
  }
  if (zqplayer) {
    zqplayer->SetFile(session_.MediaFile());
    zqplayer->LoadCursorFile(session_.Folder() + "/icons/cursor.gif");
  }
  const bool ul = zqp1.IndexType == "UL";
  chkIndexType.SetValue(ul ? 1 : 0);
  m_grid.SetShowIndex(!ul);
  const bool real = zqp1.RealCursor == "1";
  if (zqplayer) zqplayer->put_RealCursor(real ? 1 : 0);
  chkDefaultCursor.SetValue(real ? 0 : 1);
  if (zqplayer) {
    const QPoint off = picVideo.mapTo(this, QPoint(0, 0)) - playerHost.pos();
    zqplayer->SetVideoWindowOffset(off.x(), off.y(), 160, 120);
  }
  QImage photo;
  if (!zqp1.PhotoFile.empty() && photo.load(QString::fromStdString(session_.Folder() + "/" + zqp1.PhotoFile)))
    picVideo.SetPicture(photo.scaled(160, 120));
  m_grid.Redraw(false);
  m_grid.duration = static_cast<int32_t>(zqp1.duration());
  for (const CIndexItem& it : zqp1.IndexItem) m_grid.Append(it.title, it.pos, it.RecDate, it.Url, "");
  m_grid.Update();
  m_grid.Redraw(true);
  modGlobal::IndexCounter = m_grid.Rows();
  m_bInitDone = true;
  if (m_grid.Rows() > 0) LoadSlide(1);
  SetToolbar();
}

void frmEditor::Toolbar1_ButtonClick(const std::string& key) {
  StopFrameTimer();
  // A title being typed belongs to its row: it is taken before a command
  // moves or removes rows (toolbar buttons do not take the focus from it).
  CloseTitleEditor();
  try {
    if (key == "Delete") Delete_Click();
    else if (key == "AddIndex") AddIndex_Click();
    else if (key == "RemoveIndex") RemoveIndex_Click();
    else if (key == "Edit") Edit_Click();
    else if (key == "Up") MoveUp_Click();
    else if (key == "Down") MoveDown_Click();
    else if (key == "Left") IndentLeft_Click();
    else if (key == "Right") IndentRight_Click();
    else if (key == "Undo") Undo_Click();
    else if (key == "Redo") Redo_Click();
    else if (key == "Save") Save_Click();
    else if (key == "Export") Export_Click();
    else if (key == "Import") Import_Click();
    else if (key == "Exit") Unload();
  } catch (const std::exception& e) {
    Report(e.what(), "Toolbar1_ButtonClick");
  }
}

void frmEditor::Exit_Click() {
  if (bSeeking) return;
  Unload();
}

bool frmEditor::IsIndexTypeChanged() const {
  return (chkIndexType.Value() == 1 ? "UL" : "OL") != zqp1.IndexType;
}

bool frmEditor::IsCursorOptionChanged() const {
  const bool checked = chkDefaultCursor.Value() == 1;
  return checked ? zqp1.RealCursor != "0" : zqp1.RealCursor != "1";
}

bool frmEditor::SomethingToSave() const {
  return m_grid.CanUndo() || IsIndexTypeChanged() || IsCursorOptionChanged() || !m_strCursorPic.empty() ||
         nVolPercent != 100;
}

void frmEditor::chkIndexType_Click() {
  if (m_bInitDone) SetToolbar();
  m_grid.SetShowIndex(chkIndexType.Value() != 1);
}

void frmEditor::chkDefaultCursor_Click() {
  if (!m_bInitDone) return;
  SetToolbar();
  if (zqplayer) zqplayer->put_RealCursor(chkDefaultCursor.Value() == 1 ? 0 : 1);
}

void frmEditor::Form_Unload(bool& cancel) {
  if (bSeeking) {
    cancel = true;
    return;
  }
  m_bUnloading = true;
  try {
    if (zqplayer && zqplayer->get_PlayState() == 1) ExecStop(false);
    UnloadSetPos();
    UnloadSetVol();
    if (m_trim) m_trim->Unload();
    if (m_inteDialog) m_inteDialog->Unload();
    if (SomethingToSave()) {
      const int answer = ui::MsgBox(Lang("msgIsSave", "The project has been changed. Do you want to save it?"),
                                    ui::vbYesNoCancel | ui::vbQuestion, "Quorvel Editor");
      if (answer == ui::vbCancel) {
        cancel = true;
        m_bUnloading = false;
        return;
      }
      // A save that cannot be made keeps the window with its edits.
      if (answer == ui::vbYes && !SaveProjectNow()) {
        cancel = true;
        m_bUnloading = false;
        return;
      }
    } else if (m_inte.DelCount() > 0) {
      const int answer = ui::MsgBox(Lang("msgInteIndexChanged", "Collected index points have been deleted. "
                                                                "Do you want to keep the change?"),
                                    ui::vbYesNoCancel | ui::vbQuestion, "Quorvel Editor");
      if (answer == ui::vbCancel) {
        cancel = true;
        m_bUnloading = false;
        return;
      }
      if (answer == ui::vbYes) {
        editor::RemapInteIndex(m_grid, m_inte, session_.Folder() + "/inteIndex.txt");
        if (const auto embed = bindings::CoreLib().SetExtendDataInProject) {
          const std::string f = session_.Folder();
          embed(session_.MediaFile().c_str(), (f + "/project.zqp").c_str(), (f + "/icons/cursor.gif").c_str(),
                modGlobal::PhotoToEmbed(f, session_.Project().PhotoFile).c_str(),
                (f + "/inteIndex.txt").c_str());
        }
      }
    }
  } catch (const std::exception& e) {
    // An error here still lets the window close and tidy up.
    Report(e.what(), "Form_Unload");
  }
  if (zqplayer) zqplayer->Stop();
  try {
    ClearFolder(m_grid);
  } catch (const std::exception& e) {
    Report(e.what(), "Form_Unload");
  }
  if (!session_.Folder().empty()) modGlobal::RemoveFolder(session_.Folder());
  tmrTouchReg.SetEnabled(false);
  modEditorHeartbeat::AgeHeartbeat();
}
