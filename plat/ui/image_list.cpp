#include "plat/ui/image_list.h"

#include "plat/ui/form.h"

namespace ui {

ImageList::ImageList(Form* form, const std::string& name) : QObject(form) {
  if (form)
    form->AddControl(this, name, "ImageList");
  else
    setObjectName(QString::fromStdString(name));
}

int ImageList::Add(const std::string& key, const QPixmap& picture) {
  items_.emplace_back(key, picture);
  return Count();
}

QPixmap ImageList::Picture(int index) const {
  if (index < 1 || index > Count()) return {};
  return items_[static_cast<size_t>(index - 1)].second;
}

QPixmap ImageList::Picture(const std::string& key) const {
  for (const auto& [k, p] : items_)
    if (k == key) return p;
  return {};
}

}  // namespace ui
