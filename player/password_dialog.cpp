#include "player/password_dialog.h"

#include <QGuiApplication>
#include <QScreen>

#include "plat/ui/app.h"
#include "plat/ui/keys.h"

namespace zqplayer {
namespace {

// Dialog units of the "System" font: about 1.5 pixels across, 2 down.
int Dx(int du) { return du * 3 / 2; }
int Dy(int du) { return du * 2; }

}  // namespace

CPasswordDlg::CPasswordDlg(QWidget* owner) : Form("CPasswordDlg", owner) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  resize(Dx(115), Dy(34));
  prompt_ = new ui::Label(this, "lblPrompt");
  prompt_->SetCaption(kPasswordPromptText);
  prompt_->setAlignment(Qt::AlignCenter);
  prompt_->setGeometry(Dx(3), Dy(2), Dx(108), Dy(13));
  edit_ = new ui::TextBox(this, "txtPassword");
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setGeometry(Dx(3), Dy(19), Dx(74), Dy(12));
  ok_ = new ui::CommandButton(this, "cmdOK");
  ok_->SetCaption("OK");
  ok_->setGeometry(Dx(82), Dy(19), Dx(29), Dy(12));
  ok_->setDefault(true);
  ok_->OnClick = [this] { OnOk(); };
  // Enter in the field is the default button's click.
  connect(edit_, &QLineEdit::returnPressed, this, [this] { OnOk(); });
}

void CPasswordDlg::OnOk() {
  const QString text = edit_->text().left(kMaxPasswordChars);
  password_ = text.toStdString();
  done_ = true;
  Unload(ui::UnloadMode::FormCode);
}

void CPasswordDlg::Form_QueryUnload(bool& cancel, ui::UnloadMode) {
  // Only OK ends the dialog.
  if (!done_) cancel = true;
}

void CPasswordDlg::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode == ui::vbKeyEscape) handled = true;
}

std::string CPasswordDlg::Run() {
  const QWidget* owner = parentWidget();
  QRect area;
  if (owner && owner->isVisible() && !owner->isMinimized()) {
    area = owner->frameGeometry();
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    area = s->availableGeometry();
  }
  if (!area.isEmpty()) {
    QRect r(QPoint(0, 0), size());
    r.moveCenter(area.center());
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect work = s->availableGeometry();
      r.moveLeft(std::clamp(r.left(), work.left(), std::max(work.left(), work.right() - r.width())));
      r.moveTop(std::clamp(r.top(), work.top(), std::max(work.top(), work.bottom() - r.height())));
    }
    move(r.topLeft());
  }
  edit_->setFocus();
  Show(true);
  return password_;
}

std::string AskPassword(QWidget* owner) {
  ui::EnsureApplication();
  CPasswordDlg dlg(owner);
  return dlg.Run();
}

}  // namespace zqplayer
