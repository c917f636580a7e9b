#include "recording/options/frmConfigTemplate.h"

#include <QKeyEvent>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/open_project.h"

namespace recorder {
namespace {

constexpr int kVbKeyEscape = 27;

void ShowPictureFile(ui::PictureBox* box, const std::string& path) {
  QImage img(QString::fromStdString(path));
  if (!img.isNull()) box->SetPicture(img.scaled(box->size(), Qt::KeepAspectRatio));
}

// Key releases in the list show the selection, as clicks do.
class KeyRelease : public QObject {
 public:
  explicit KeyRelease(frmConfigTemplate* form) : QObject(form), form_(form) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyRelease) form_->ShowSelection();
    return QObject::eventFilter(o, e);
  }

 private:
  frmConfigTemplate* form_;
};

}  // namespace

frmConfigTemplate::frmConfigTemplate(const appbase::ProjectSession& session)
    : ui::Form("frmConfigTemplate"), session_(session) {
  SetCaption("Web Template Configure");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(716, 500);
  ListView1 = new ui::ListView(this, "ListView1");
  ListView1->setGeometry(8, 8, 153, 339);
  ListView1->setHeaderHidden(true);
  ListView1->setIconSize(QSize(120, 90));
  picTemplate = new ui::PictureBox(this, "picTemplate");
  picTemplate->setGeometry(168, 8, 540, 337);
  cmdSave = new ui::CommandButton(this, "cmdSave", "UniButton");
  cmdSave->SetCaption("Save");
  cmdSave->setGeometry(568, 352, 65, 25);
  cmdCancel = new ui::CommandButton(this, "cmdCancel", "UniButton");
  cmdCancel->SetCaption("Cancel");
  cmdCancel->setGeometry(640, 352, 65, 25);
  lNote = new ui::Label(this, "lNote", "UniLabel");
  lNote->SetCaption("1. fill URL, account, password");
  lNote->setGeometry(16, 392, 585, 97);
  lNote->setWordWrap(true);
  chkCursor = new ui::CheckBox(this, "chkCursor", "UniCheckBox");
  chkCursor->SetCaption("UniCheck1");
  chkCursor->setGeometry(608, 390, 105, 17);
  picCursor = new ui::PictureBox(this, "picCursor");
  picCursor->setGeometry(608, 408, 97, 81);
  ImageList1 = new ui::ImageList(this, "ImageList1");
  ImageList2 = new ui::ImageList(this, "ImageList2");
  TmrLoadTemplate = new ui::Timer(this, "TmrLoadTemplate", 100, false);
  TmrLoadTemplate->OnTimer = [this] { TmrLoadTemplate_Timer(); };
  ListView1->OnItemClick = [this](int) { ShowSelection(); };
  ListView1->installEventFilter(new KeyRelease(this));
  picCursor->OnClick = [this] { picCursor_Click(); };
  cmdSave->OnClick = [this] { cmdSave_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
}

void frmConfigTemplate::Form_Load() {
  modLanguage::LoadFormLang(this);
  TmrLoadTemplate->SetEnabled(true);
}

void frmConfigTemplate::TmrLoadTemplate_Timer() {
  TmrLoadTemplate->SetEnabled(false);
  const std::string remembered = session_.Project().template_;
  ListView1->Clear();
  ImageList1->Clear();
  ImageList2->Clear();
  TemplateCount = 0;
  OwnCursor.clear();
  ChosenCursor.clear();
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::path(plat::ProgramFolder()) / "template";
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    ui::DoEvents();
    if (!it->is_directory(ec)) continue;
    const std::filesystem::path dir = it->path();
    if (!plat::IsFile((dir / "index.jpg").string()) || !plat::IsFile((dir / "pic.jpg").string())) continue;
    if (TemplateCount >= kMaxTemplates) break;
    const std::string name = dir.filename().string();
    const QPixmap index(QString::fromStdString((dir / "index.jpg").string()));
    ImageList1->Add(name, index);
    ImageList2->Add(name, QPixmap(QString::fromStdString((dir / "pic.jpg").string())));
    ++TemplateCount;
    OwnCursor.push_back((dir / "icons" / "cursor.gif").string());
    ChosenCursor.push_back(OwnCursor.back());
    const int item = ListView1->AddItem(name, name);
    ListView1->topLevelItem(item - 1)->setIcon(0, QIcon(index));
  }
  int chosen = 0;
  for (int i = 1; i <= ListView1->Count() && chosen == 0; ++i)
    if (ListView1->ItemText(i) == remembered) chosen = i;
  if (chosen == 0 && ListView1->Count() > 0) chosen = 1;
  if (chosen > 0) ListView1->SetSelectedIndex(chosen);
  const std::string& show = session_.Project().ShowCursor;
  int v = -1;
  auto [p, err] = std::from_chars(show.data(), show.data() + show.size(), v);
  if (err == std::errc() && (v == 0 || v == 1)) chkCursor->SetValue(v);
  ShowSelection();
  ListView1->setFocus();
}

void frmConfigTemplate::ShowSelection() {
  const int i = ListView1->SelectedIndex();
  if (i < 1 || i > TemplateCount) return;
  const QPixmap preview = ImageList2->Picture(ListView1->ItemKey(i));
  if (!preview.isNull()) picTemplate->SetPicture(preview.toImage().scaled(picTemplate->size(), Qt::KeepAspectRatio));
  ShowPictureFile(picCursor, ChosenCursor[static_cast<size_t>(i - 1)]);
}

void frmConfigTemplate::picCursor_Click() {
  ui::FileDialogOptions opts;
  opts.filter = std::string(modLanguage::kProductName) + " Cursor (*.gif)|*.gif";
  opts.title = "Select a cursor file";
  const int i = ListView1->SelectedIndex();
  if (ui::ShowOpen(opts) && plat::IsFile(opts.fileName) && i >= 1 && i <= TemplateCount) {
    ChosenCursor[static_cast<size_t>(i - 1)] = opts.fileName;
    ShowPictureFile(picCursor, opts.fileName);
  }
  ListView1->setFocus();
}

void frmConfigTemplate::cmdSave_Click() {
  CProjectFile& project = session_.Project();
  project.ShowCursor = chkCursor->Value() == 1 ? "1" : "0";
  const int i = ListView1->SelectedIndex();
  if (i < 1 || i > TemplateCount) {
    ui::MsgBox("No template is selected.", ui::vbOKOnly, "Save Template");
    return;
  }
  project.template_ = ListView1->ItemKey(i);
  for (int n = 0; n < TemplateCount; ++n)
    if (ChosenCursor[static_cast<size_t>(n)] != OwnCursor[static_cast<size_t>(n)])
      modGlobal::CopyFileTo(ChosenCursor[static_cast<size_t>(n)], OwnCursor[static_cast<size_t>(n)]);
  std::error_code ec;
  if (std::filesystem::is_directory(session_.Folder(), ec)) modInit::CopyProjectTemplate();
  if (!modGlobal::SaveProject(session_)) {
    ui::MsgBox("The project could not be saved.", ui::vbOKOnly, "Save Template");
    return;
  }
  Unload();
}

void frmConfigTemplate::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode != kVbKeyEscape) return;
  handled = true;
  cmdCancel_Click();
}

}  // namespace recorder
