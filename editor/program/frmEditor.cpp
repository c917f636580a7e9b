#include "editor/program/frmEditor.h"

#include <QHeaderView>
#include <ctime>

#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "editor/editor_globals.h"
#include "editor/modEditor.h"
#include "editor/program/basMain.h"
#include "editor/program/heartbeat.h"
#include "plat/base/paths.h"

frmEditor::frmEditor()
    : Form("frmEditor"),
      lTitle(this, "lTitle", "UniLabel"),
      lMedia(this, "lMedia", "UniLabel"),
      ListView(this),
      tmrTouchReg(this, "tmrTouchReg", 2000, false),
      m_view(&ListView) {
  ListView.setObjectName("ListView");
  ListView.setAccessibleName("Index");
  ListView.setHorizontalHeaderLabels({"Title", "Length", "Start", "End", "Page", "Recorded"});
  ListView.setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView.setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int c : {CGrid::kPos, CGrid::kEnd, CGrid::kType}) ListView.setColumnHidden(c - 1, true);
  ListView.horizontalHeader()->setStretchLastSection(true);
  // The titles carry their numbers themselves when numbering is on.
  ListView.verticalHeader()->hide();
  lTitle.SetUseMnemonic(false);
  lMedia.SetUseMnemonic(false);
  QFont big = lTitle.font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  lTitle.setFont(big);
  resize(720, 480);
  tmrTouchReg.OnTimer = [] { modEditorHeartbeat::WriteHeartbeat(std::time(nullptr)); };
  m_grid.Grid(&m_view);
}

frmEditor::~frmEditor() { m_grid.Grid(nullptr); }

void frmEditor::Form_Load() {
  const CProjectFile& project = modGlobal::CurrentProject();
  const std::string title = project.title.empty() ? plat::FileNameOf(modGlobal::MediaFile) : project.title;
  SetCaption(title + " - " + basMain::kProgramTitle);
  lTitle.SetCaption(title);
  lMedia.SetCaption(modGlobal::MediaFile);
  lMedia.setToolTip(QString::fromStdString(modGlobal::MediaFile));
  LoadIndex();
  modEditorHeartbeat::WriteHeartbeat(std::time(nullptr));
  tmrTouchReg.SetEnabled(true);
}

void frmEditor::LoadIndex() {
  const CProjectFile& project = modGlobal::CurrentProject();
  m_grid.duration = static_cast<int32_t>(project.duration());
  m_grid.Redraw(false);
  for (const CIndexItem& it : project.IndexItem) m_grid.Append(it.title, it.pos, it.RecDate, it.Url, "");
  m_grid.Update();
  m_grid.Redraw(true);
  m_grid.SetShowIndex(project.IndexType != "UL");
  modGlobal::IndexCounter = m_grid.Rows();
  ListView.resizeColumnsToContents();
}

void frmEditor::resizeEvent(QResizeEvent* e) {
  Form::resizeEvent(e);
  const int w = width(), h = height();
  lTitle.setGeometry(12, 10, w - 24, lTitle.sizeHint().height());
  lMedia.setGeometry(12, lTitle.geometry().bottom() + 6, w - 24, lMedia.sizeHint().height());
  const int top = lMedia.geometry().bottom() + 10;
  ListView.setGeometry(12, top, w - 24, h - top - 12);
}

void frmEditor::Form_Unload(bool& cancel) {
  (void)cancel;
  ClearFolder(m_grid);
  if (!modGlobal::ProjectFolder.empty()) modGlobal::RemoveFolder(modGlobal::ProjectFolder);
  tmrTouchReg.SetEnabled(false);
  modEditorHeartbeat::AgeHeartbeat();
}
