#include "editor/program/frmImport.h"

#include <QHeaderView>

#include "appbase/bindings/core_library.h"
#include "appbase/file_ops.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_index.h"
#include "editor/program/import_rules.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/project_folders.h"

namespace {

enum Col { kTitle = 0, kLen, kPos, kEnd, kType, kRecDate };

}  // namespace

frmImport::frmImport(modExtract::ExtractJob& job, QWidget* owner)
    : Form("frmImport", owner), lTips(this, "lTips"), List(this), lInfo(this, "lInfo"),
      cmdImport(this, "cmdImport"), cmdExit(this, "cmdExit"), job_(job) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  SetCaption(" Export Topics to New Project");
  MoveTw(0, 0, 5505, 6075);
  setFixedSize(size());
  lTips.SetCaption("Choose the topics to import:");
  ui::MoveTw(&lTips, 120, 90, 4935, 255);
  List.setObjectName("List");
  List.setAccessibleName("Topics");
  ui::MoveTw(&List, 120, 360, 4935, 4935);
  lInfo.SetCaption("%n topics, %l");
  lInfo.SetUseMnemonic(false);
  ui::MoveTw(&lInfo, 120, 5460, 2700, 255);
  cmdImport.SetCaption("Import");
  ui::MoveTw(&cmdImport, 2900, 5380, 1000, 375);
  cmdExit.SetCaption("Cancel");
  ui::MoveTw(&cmdExit, 4055, 5380, 1000, 375);
  List.setEditTriggers(QAbstractItemView::NoEditTriggers);
  List.setSelectionBehavior(QAbstractItemView::SelectRows);
  List.setSelectionMode(QAbstractItemView::MultiSelection);
  List.verticalHeader()->hide();
  cmdImport.OnClick = [this] { cmdImport_Click(); };
  cmdExit.OnClick = [this] { Unload(); };
  connect(&List, &QTableWidget::itemSelectionChanged, this, [this] { UpdateImportInfo(); });
  if (owner) move(owner->frameGeometry().center() - rect().center());
}

void frmImport::Form_Load() {
  modLanguage::LoadFormLang(this);
  // Texts the table does not hold keep their built-in wording.
  if (Caption().empty()) SetCaption("Import Topics");
  if (lTips.Caption().empty()) lTips.SetCaption("Choose the topics to import:");
  if (lInfo.Caption().find("%n") == std::string::npos) lInfo.SetCaption("%n topics, %l");
  if (cmdImport.Caption().empty()) cmdImport.SetCaption("Import");
  if (cmdExit.Caption().empty()) cmdExit.SetCaption("Cancel");
  m_strInfoTemplate = lInfo.Caption();
  modEditorState::bImportAccepted = false;
  List.setUpdatesEnabled(false);
  List.setColumnCount(6);
  List.setHorizontalHeaderLabels({QString::fromStdString(modLanguage::GetLangText("frmCommon", "title", "Title")),
                                  QString::fromStdString(modLanguage::GetLangText("frmCommon", "duration", "Length")),
                                  "Pos", "End", "Type", "RecDate"});
  const int widths[] = {250, 60, 50, 50, 80, 150};
  for (int c = 0; c < 6; ++c) List.setColumnWidth(c, widths[c]);
  List.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  List.verticalHeader()->setDefaultSectionSize(20);

  m_strTmpFolder = modGlobal::NewWorkingFolder();
  if (m_strTmpFolder.empty()) throw std::runtime_error("No folder for the topics can be made");
  auto tmp = [this](const char* name) { return plat::PathJoin(m_strTmpFolder, name); };
  const auto extract = bindings::CoreLib().GetExtendDataFromProject;
  if (!extract || extract(job_.ExtractSrcMedia.c_str(), tmp("project.zqp").c_str(), tmp("cursor.gif").c_str(),
                          tmp("photo.gif").c_str(), tmp("inteIndex.txt").c_str()) != 0)
    throw std::runtime_error("The project data of the chosen project cannot be read");
  CProjectFile project;
  if (!project.Load(tmp("project.zqp"))) throw std::runtime_error("The project file of the chosen project cannot be read");
  CIndex& index = job_.ExtractIndex;
  for (const CIndexItem& it : project.IndexItem) index.Add(it.title, it.pos, it.RecDate, it.Url, "", "", false);
  index.UpdateLen(job_.ExtractSrcMedia);
  List.setRowCount(index.Count());
  for (int i = 0; i < index.Count(); ++i) {
    const CIndexItem& it = index.Item[static_cast<size_t>(i)];
    const std::string cells[] = {it.title, it.Length, it.pos, it.PosEnd, it.Url, it.RecDate};
    for (int c = 0; c < 6; ++c) List.setItem(i, c, new QTableWidgetItem(QString::fromStdString(cells[c])));
  }
  List.setUpdatesEnabled(true);
  UpdateImportInfo();
}

void frmImport::UpdateImportInfo() {
  int chosen = 0;
  int64_t total = 0;
  for (int r = 0; r < List.rowCount(); ++r) {
    if (!List.item(r, kTitle) || !List.item(r, kTitle)->isSelected()) continue;
    ++chosen;
    if (!List.item(r, kType)->text().isEmpty()) continue;
    total += static_cast<int64_t>(LeadingNumber(List.item(r, kEnd)->text().toStdString()) -
                                  LeadingNumber(List.item(r, kPos)->text().toStdString()));
  }
  lInfo.SetCaption(importRules::ImportInfoText(m_strInfoTemplate, chosen, total));
}

void frmImport::cmdImport_Click() {
  CIndex& index = job_.ExtractIndex;
  bool media = false;
  for (int r = 0; r < List.rowCount() && r < index.Count(); ++r) {
    CIndexItem& it = index.Item[static_cast<size_t>(r)];
    it.Selected = List.item(r, kTitle)->isSelected();
    media = media || (it.Selected && it.Url.empty());
  }
  if (!media) {
    ui::MsgBox(modLanguage::GetLangText("frmEditor", "msgImportHtmlOnly",
                                        "Please choose at least one part of the recording to import."),
               ui::vbOKOnly);
    return;
  }
  index.Clear();
  modEditorState::bImportAccepted = true;
  Unload();
}

void frmImport::Form_Unload(bool& cancel) {
  (void)cancel;
  if (!m_strTmpFolder.empty()) modGlobal::RemoveFolder(m_strTmpFolder);
  m_strTmpFolder.clear();
}
