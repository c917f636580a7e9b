#include "plat/ui/toolbar.h"

#include "plat/ui/form.h"
#include "plat/ui/image_list.h"

namespace ui {

Toolbar::Toolbar(Form* form, const std::string& name, QWidget* container) : QToolBar(container ? container : form) {
  if (form)
    form->AddControl(this, name, "Toolbar");
  else
    setObjectName(QString::fromStdString(name));
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setMovable(false);
}

QAction* Toolbar::AddButton(const std::string& key, const std::string& caption, const std::string& image) {
  QAction* a = addAction(QString::fromStdString(caption));
  a->setProperty("Key", QString::fromStdString(key));
  if (images_ && !image.empty()) a->setIcon(QIcon(images_->Picture(image)));
  // The key as it stands at the click: the record button becomes "stop"
  // while a recording runs.
  connect(a, &QAction::triggered, this, [this, a] {
    if (OnButtonClick) OnButtonClick(KeyOf(a));
  });
  return a;
}

QAction* Toolbar::Button(const std::string& key) const {
  for (QAction* a : actions())
    if (!a->isSeparator() && KeyOf(a) == key) return a;
  return nullptr;
}

std::vector<QAction*> Toolbar::Buttons() const {
  std::vector<QAction*> out;
  for (QAction* a : actions())
    if (!a->isSeparator()) out.push_back(a);
  return out;
}

std::string Toolbar::KeyOf(const QAction* button) { return button->property("Key").toString().toStdString(); }

}  // namespace ui
