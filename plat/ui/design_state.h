#pragma once
// What a form's controls looked like when the form was built, so that each
// later Load starts from there as from a fresh instance: properties, list
// items, toolbar buttons, pictures and timer settings.
#include <QPointer>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

namespace ui {

class DesignState {
 public:
  DesignState();
  ~DesignState();
  DesignState(const DesignState&) = delete;
  DesignState& operator=(const DesignState&) = delete;

  void Capture(QWidget* form, const std::vector<QObject*>& controls);
  // Puts every captured control back, without firing its handlers.
  void Restore();

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace ui
