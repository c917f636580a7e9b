#include "editor/program/frmInsertFile.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <filesystem>

#include "appbase/language.h"
#include "appbase/xml_utils.h"
#include "editor/program/tool_rules.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/modEditor.h"

namespace fs = std::filesystem;

namespace {
std::string Lang(const char* key, const char* def = "") { return modLanguage::GetLangText("frmInsertFile", key, def); }

constexpr int kLastGood = Qt::UserRole + 1;
}  // namespace

namespace basOpenFile {

std::vector<std::string> OpeFileDialog(QWidget* owner, const std::string& title, bool multiSelect) {
  std::vector<std::string> chosen;
  if (ui::HasDialogScript()) {
    ui::FileDialogOptions o;
    o.title = title;
    o.filter = "All files|*";
    if (!ui::ShowOpen(o)) return {};
    size_t start = 0;
    while (start <= o.fileName.size()) {
      const size_t nl = o.fileName.find('\n', start);
      const std::string one = o.fileName.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!one.empty()) chosen.push_back(one);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  } else {
    QFileDialog::Options opts = QFileDialog::DontResolveSymlinks;
    const QString caption = QString::fromStdString(title);
    QStringList files;
    if (multiSelect)
      files = QFileDialog::getOpenFileNames(owner, caption, QString(), "All files (*)", nullptr, opts);
    else if (const QString one = QFileDialog::getOpenFileName(owner, caption, QString(), "All files (*)", nullptr, opts);
             !one.isEmpty())
      files << one;
    for (const QString& f : files) chosen.push_back(f.toStdString());
  }
  if (chosen.empty()) return {};
  // The folder of the first, then the names; files of other folders keep
  // their own folder in front of the name.
  const std::string folder = fs::path(chosen.front()).parent_path().string();
  std::vector<std::string> out{folder.empty() || folder.back() == '/' ? folder : folder + "/"};
  for (const std::string& c : chosen) {
    const fs::path p(c);
    out.push_back(p.parent_path().string() == folder ? p.filename().string() : c);
  }
  return out;
}

}  // namespace basOpenFile

bool SetFileListHeadings(plat::XmlDocument& doc) {
  pugi::xml_node root = doc.DocumentElement();
  pugi::xml_node header = root.child("header");
  const std::pair<pugi::xml_node, const char*> texts[] = {
      {root.child("title"), "msgFileList"}, {header.child("item"), "msgID"},   {header.child("name"), "msgName"},
      {header.child("note"), "msgDesc"},    {header.child("size"), "msgSize"},
  };
  for (const auto& [node, key] : texts)
    if (!root || !header || !node) return false;
  for (const auto& [node, key] : texts) plat::SetNodeText(node, Lang(key));
  return true;
}

// The yellow area files are dropped on.
class frmInsertFile::DropLabel : public QLabel {
 public:
  DropLabel(frmInsertFile* owner) : QLabel(owner), owner_(owner) {
    setObjectName("DropArea");
    setAccessibleName("Drop files here");
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setFrameShape(QFrame::Box);
    setStyleSheet("background-color: rgb(255, 255, 192); color: black;");
    QFont f("Arial");
    f.setPointSize(14);
    setFont(f);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasUrls() && (e->possibleActions() & Qt::CopyAction)) {
      e->setDropAction(Qt::CopyAction);
      e->accept();
    }
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (e->mimeData()->hasUrls()) {
      e->setDropAction(Qt::CopyAction);
      e->accept();
    }
  }
  void dropEvent(QDropEvent* e) override {
    std::vector<std::string> paths;
    for (const QUrl& u : e->mimeData()->urls()) {
      // Only files of this machine; a remote address is no file.
      if (!u.isLocalFile()) continue;
      paths.push_back(u.toLocalFile().toStdString());
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    owner_->DropPaths(paths);
  }

 private:
  frmInsertFile* owner_;
};

frmInsertFile::frmInsertFile(QWidget* owner)
    : Form("frmInsertFile", owner),
      lTitle(this, "lTitle"),
      lNote(this, "lNote"),
      lTip(this, "lTip"),
      txtTitle(this),
      txtNote(this),
      Grid(this),
      DropArea(new DropLabel(this)),
      cmdBrowse(this, "cmdBrowse"),
      cmdEdit(this, "cmdEdit"),
      cmdOK(this, "cmdOK"),
      cmdCancel(this, "cmdCancel") {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  txtTitle.setObjectName("txtTitle");
  txtTitle.setAccessibleName("Title");
  txtNote.setObjectName("txtNote");
  txtNote.setAccessibleName("Note");
  txtNote.setTabChangesFocus(true);
  Grid.setObjectName("Grid");
  Grid.setAccessibleName("Files");
  Grid.installEventFilter(this);
  lTip.setWordWrap(true);
  cmdBrowse.OnClick = [this] { cmdBrowse_Click(); };
  cmdEdit.OnClick = [this] { cmdEdit_Click(); };
  cmdOK.OnClick = [this] { cmdOK_Click(); };
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
  SetupGrid();
}

void frmInsertFile::SetupGrid() {
  Grid.setColumnCount(kColumns);
  Grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid.setSelectionMode(QAbstractItemView::SingleSelection);
  Grid.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
  Grid.verticalHeader()->hide();
  Grid.setColumnWidth(kID, 50);
  Grid.setColumnWidth(kFileName, 160);
  Grid.setColumnWidth(kDiscription, 300);
  Grid.setColumnWidth(kFileSize, 80);
  Grid.setColumnHidden(kFilePath, true);
  connect(&Grid, &QTableWidget::itemSelectionChanged, this, [this] { SetEditEnabled(); });
  connect(&Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    if (it->column() != kDiscription) return;
    // An emptied description keeps the text it had.
    if (it->text().isEmpty())
      it->setText(it->data(kLastGood).toString());
    else
      it->setData(kLastGood, it->text());
  });
}

std::string frmInsertFile::Cell(int row, int col) const {
  const QTableWidgetItem* it = Grid.item(row, col);
  return it ? it->text().toStdString() : std::string();
}

void frmInsertFile::SetCell(int row, int col, const std::string& text, bool editable) {
  auto* it = new QTableWidgetItem(QString::fromStdString(text));
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) f |= Qt::ItemIsEditable;
  it->setFlags(f);
  it->setData(kLastGood, it->text());
  if (col == kFileSize) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Grid.setItem(row, col, it);
}

void frmInsertFile::Form_Load() {
  ResultOK = false;
  modLanguage::LoadFormLang(this);
  SetCaption(Lang("frmInsertFile", "Attachment Page"));
  lTitle.SetCaption(Lang("lTitle", "Title:"));
  lNote.SetCaption(Lang("lNote", "Note:"));
  lTip.SetCaption(Lang("lTip", ""));
  DropArea->setText(QString::fromStdString(Lang("DropArea", "Drop files here ...")));
  cmdBrowse.SetCaption(Lang("cmdBrowse", "Browse..."));
  cmdEdit.SetCaption(Lang("cmdEdit", "Edit"));
  cmdOK.SetCaption(Lang("cmdOK", "OK"));
  cmdCancel.SetCaption(Lang("cmdCancel", "Cancel"));
  Grid.setHorizontalHeaderLabels({QString::fromStdString(Lang("msgID")), QString::fromStdString(Lang("msgName")),
                                  QString::fromStdString(Lang("msgDesc")), QString::fromStdString(Lang("msgSize")),
                                  QString::fromStdString(Lang("msgPath"))});
  // About 615 x 450.
  const int W = 615, H = 450;
  const int lh = QFontMetrics(font()).height() + 6;
  lTitle.setGeometry(10, 10, 380, lh);
  txtTitle.setGeometry(10, 10 + lh, 380, lh + 4);
  lNote.setGeometry(10, 18 + 2 * lh + 4, 380, lh);
  txtNote.setGeometry(10, 18 + 3 * lh + 4, 380, 70);
  const int topEnd = 18 + 3 * lh + 4 + 70;
  DropArea->setGeometry(402, 10, W - 412, topEnd - 10);
  lTip.setGeometry(10, topEnd + 6, W - 20, 2 * lh);
  const int bh = std::max(cmdOK.sizeHint().height(), 28);
  const int gridTop = topEnd + 10 + 2 * lh;
  Grid.setGeometry(10, gridTop, W - 20, H - gridTop - bh - 20);
  const int bw = std::max({cmdBrowse.sizeHint().width(), cmdEdit.sizeHint().width(), cmdOK.sizeHint().width(),
                           cmdCancel.sizeHint().width(), 90});
  cmdEdit.setGeometry(10, H - bh - 10, bw, bh);
  cmdBrowse.setGeometry(20 + bw, H - bh - 10, bw, bh);
  cmdOK.setGeometry(W - 20 - 2 * bw, H - bh - 10, bw, bh);
  cmdCancel.setGeometry(W - 10 - bw, H - bh - 10, bw, bh);
  setFixedSize(W, H);
  if (QWidget* o = parentWidget())
    move(o->geometry().center() - rect().center());
  else if (QScreen* s = screen())
    move(s->availableGeometry().center() - rect().center());
  LoadList();
  if (!Title.empty()) txtTitle.setText(QString::fromStdString(Title));
  SetEditEnabled();
}

void frmInsertFile::LoadList() {
  Grid.setRowCount(0);
  if (FolderPath.empty()) return;
  plat::XmlDocument doc;
  const std::string xml = plat::PathJoin(FolderPath, "file.xml");
  if (!doc.Load(xml)) return;
  pugi::xml_node root = doc.DocumentElement();
  // The headings follow the language; the page's own title stays (opening
  // and cancelling must not retitle the page).
  const std::string title = plat::NodeText(root.child("title"));
  if (SetFileListHeadings(doc)) {
    if (!title.empty()) plat::SetNodeText(root.child("title"), title);
    modXml::SaveXmlFormatted(doc, xml);
  }
  txtTitle.setText(QString::fromStdString(plat::NodeText(root.child("title"))));
  txtNote.setPlainText(QString::fromStdString(plat::NodeText(root.child("note"))));
  int row = 0;
  for (pugi::xml_node f = root.child("list").first_child(); f; f = f.next_sibling()) {
    if (f.type() != pugi::node_element) continue;
    pugi::xml_node name = f.first_child();
    while (name && name.type() != pugi::node_element) name = name.next_sibling();
    pugi::xml_node note = name ? name.next_sibling() : pugi::xml_node();
    while (note && note.type() != pugi::node_element) note = note.next_sibling();
    pugi::xml_node size = note ? note.next_sibling() : pugi::xml_node();
    while (size && size.type() != pugi::node_element) size = size.next_sibling();
    // A listed name that could leave the folder is not taken over.
    const std::string fileName = plat::NodeText(name);
    if (!toolRules::IsPlainFileName(fileName)) continue;
    Grid.insertRow(row);
    SetCell(row, kID, std::to_string(row + 1));
    SetCell(row, kFileName, fileName);
    SetCell(row, kDiscription, plat::NodeText(note), true);
    SetCell(row, kFileSize, plat::NodeText(size));
    SetCell(row, kFilePath, "");
    ++row;
  }
}

bool frmInsertFile::Add2Grid(const std::string& path) {
  const fs::path p(path);
  const std::string name = p.filename().string();
  const std::string folder = p.parent_path().string();
  std::error_code ec;
  if (!toolRules::IsPlainFileName(name)) {
    ui::MsgBox(path + Lang("ErrBadName", ": this file name cannot be used in a page"), ui::vbExclamation);
    return false;
  }
  // Its size must be readable: only an existing regular file is taken.
  if (!fs::is_regular_file(p, ec)) return false;
  const uintmax_t bytes = fs::file_size(p, ec);
  if (ec) return false;
  std::vector<toolRules::ListedFile> rows;
  for (int r = 0; r < Grid.rowCount(); ++r) rows.push_back({Cell(r, kFileName), Cell(r, kFilePath)});
  const std::string dup = toolRules::DuplicateOf(rows, name, folder);
  if (dup == "exists") {
    ui::MsgBox(path + Lang("ErrFileExist", ": file already exists"), ui::vbExclamation);
    return false;
  }
  if (dup == "name") {
    ui::MsgBox(name + Lang("ErrNameExists", ": filename already exists!"), ui::vbExclamation);
    return false;
  }
  const int row = Grid.rowCount();
  Grid.insertRow(row);
  SetCell(row, kID, std::to_string(row + 1));
  SetCell(row, kFileName, name);
  SetCell(row, kDiscription, p.stem().string(), true);
  SetCell(row, kFileSize, toolRules::FileSizeText(bytes));
  SetCell(row, kFilePath, folder);
  Grid.selectRow(row);
  Grid.setFocus();
  SetEditEnabled();
  return true;
}

void frmInsertFile::DropPaths(const std::vector<std::string>& paths) {
  std::error_code ec;
  for (const std::string& p : paths) {
    if (fs::is_directory(p, ec)) {
      ui::MsgBox(Lang("ErrDropFolder", "Insert file only!"), ui::vbExclamation);
      return;
    }
  }
  for (const std::string& p : paths) Add2Grid(p);
}

void frmInsertFile::cmdBrowse_Click() {
  std::vector<std::string> chosen = basOpenFile::OpeFileDialog(this, "Select Files", true);
  if (chosen.size() < 2) return;
  std::string folder = chosen[0];
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (size_t i = 1; i < chosen.size(); ++i)
    Add2Grid(chosen[i].find('/') == std::string::npos ? folder + chosen[i] : chosen[i]);
}

void frmInsertFile::SetEditEnabled() { cmdEdit.setEnabled(Grid.selectionModel()->selectedRows().size() == 1); }

void frmInsertFile::cmdEdit_Click() {
  const auto rows = Grid.selectionModel()->selectedRows();
  if (rows.size() != 1) return;
  Grid.setFocus();
  if (QTableWidgetItem* it = Grid.item(rows.front().row(), kDiscription)) {
    Grid.setCurrentItem(it);
    Grid.editItem(it);
  }
}

void frmInsertFile::Renumber() {
  for (int r = 0; r < Grid.rowCount(); ++r) SetCell(r, kID, std::to_string(r + 1));
}

void frmInsertFile::DeleteSelectedRow() {
  const auto rows = Grid.selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  Grid.removeRow(rows.front().row());
  Renumber();
  SetEditEnabled();
}

bool frmInsertFile::eventFilter(QObject* watched, QEvent* event) {
  // Keys typed into a cell being edited go to its editor, not here.
  if (watched == &Grid && event->type() == QEvent::KeyPress) {
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
      DeleteSelectedRow();
      return true;
    }
  }
  return Form::eventFilter(watched, event);
}

void frmInsertFile::cmdOK_Click() {
  if (txtTitle.text().trimmed().isEmpty()) {
    ui::MsgBox(Lang("msgNoTitle"), ui::vbExclamation);
    txtTitle.setFocus();
    return;
  }
  if (Grid.rowCount() == 0) {
    ui::MsgBox(Lang("msgNoFile"), ui::vbExclamation);
    return;
  }
  std::error_code ec;
  // The page folder must be a real folder; its "files" too, never a link
  // that would lead the copies elsewhere.
  const fs::path folder(FolderPath);
  const fs::path files = folder / "files";
  if (FolderPath.empty() || !fs::is_directory(fs::symlink_status(folder, ec)) ||
      (fs::exists(fs::symlink_status(files, ec)) && !fs::is_directory(fs::symlink_status(files, ec)))) {
    ui::MsgBox("The attachment folder " + FolderPath + " cannot be written.", ui::vbExclamation);
    return;
  }
  fs::create_directories(files, ec);
  plat::XmlDocument doc;
  if (!doc.Load(plat::PathJoin(plat::PathJoin(plat::ProgramFolder(), "insert_file"), "file.xml"))) {
    ui::MsgBox("The page template insert_file/file.xml of the program folder cannot be read.", ui::vbExclamation);
    return;
  }
  SetFileListHeadings(doc);
  pugi::xml_node root = doc.DocumentElement();
  plat::SetNodeText(root.child("title"), txtTitle.text().toStdString());
  plat::SetNodeText(root.child("note"), txtNote.toPlainText().toStdString());
  pugi::xml_node list = root.child("list");
  if (!list) list = root.append_child("list");
  std::vector<std::string> keep;
  for (int r = 0; r < Grid.rowCount(); ++r) {
    const std::string name = Cell(r, kFileName);
    if (!toolRules::IsPlainFileName(name)) continue;
    const std::string from = Cell(r, kFilePath);
    if (!from.empty()) {
      const fs::path target = files / name;
      const fs::path source = fs::path(from) / name;
      if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) {
        SetCell(r, kFilePath, "");
        AppendListed(list, r, name);
        keep.push_back(name);
        continue;
      }
      fs::remove(target, ec);  // a link there is replaced, not followed
      fs::copy_file(fs::path(from) / name, target, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        ui::MsgBox("The file " + (fs::path(from) / name).string() + " cannot be copied: " + ec.message(),
                   ui::vbExclamation);
        return;
      }
      SetCell(r, kFilePath, "");
    }
    AppendListed(list, r, name);
    keep.push_back(name);
  }
  if (!modXml::SaveXmlFormatted(doc, plat::PathJoin(FolderPath, "file.xml"))) {
    ui::MsgBox("The list " + plat::PathJoin(FolderPath, "file.xml") + " cannot be written.", ui::vbExclamation);
    return;
  }
  modEditor::DeleteUnlistedFiles(files.string(), keep);
  Title = txtTitle.text().toStdString();
  ResultOK = true;
  Unload();
}

void frmInsertFile::AppendListed(pugi::xml_node list, int row, const std::string& name) {
  pugi::xml_node f = AppendXmlElement(list, "file", "", "");
  AppendXmlElement(f, "name", name, "");
  AppendXmlElement(f, "note", Cell(row, kDiscription), "");
  AppendXmlElement(f, "size", Cell(row, kFileSize), "");
}

void frmInsertFile::cmdCancel_Click() {
  ResultOK = false;
  Unload();
}

void frmInsertFile::Form_Unload(bool& /*cancel*/) {
  if (Grid.rowCount() == 0) FolderPath.clear();
}
