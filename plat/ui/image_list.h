#pragma once
// Pictures kept by key and by 1-based index, for toolbars and views.
#include <QObject>
#include <QPixmap>

#include <string>
#include <vector>

#include "plat/base/export.h"

namespace ui {

class Form;

class BRV_EXPORT ImageList : public QObject {
 public:
  ImageList(Form* form, const std::string& name);
  // Returns the new picture's index (1-based).
  int Add(const std::string& key, const QPixmap& picture);
  int Count() const { return static_cast<int>(items_.size()); }
  // Null pixmap when there is no such picture.
  QPixmap Picture(int index) const;
  QPixmap Picture(const std::string& key) const;
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<std::string, QPixmap>> items_;
};

}  // namespace ui
