#pragma once
// A toolbar whose buttons are found by Key; the localiser gives each the
// text of "Toolbar" + Key.
#include <QToolBar>

#include <functional>
#include <string>
#include <vector>

#include "plat/base/export.h"

namespace ui {

class Form;
class ImageList;

class BRV_EXPORT Toolbar : public QToolBar {
 public:
  Toolbar(Form* form, const std::string& name, QWidget* container = nullptr);
  void SetImageList(const ImageList* images) { images_ = images; }
  // image: key in the image list (empty: none).  Returns the button.
  QAction* AddButton(const std::string& key, const std::string& caption, const std::string& image = "");
  void AddSeparator() { addSeparator(); }
  QAction* Button(const std::string& key) const;
  // Buttons first to last, separators left out.
  std::vector<QAction*> Buttons() const;
  static std::string KeyOf(const QAction* button);
  std::function<void(const std::string& key)> OnButtonClick;

 private:
  const ImageList* images_ = nullptr;
};

}  // namespace ui
