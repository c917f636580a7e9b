#pragma once
// The form timer: fires OnTimer every Interval milliseconds while Enabled
// and Interval > 0, on the UI thread.
#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

#include "plat/base/export.h"

namespace ui {

class Form;

class BRV_EXPORT Timer : public QObject {
 public:
  Timer(Form* form, const std::string& name, int intervalMs = 0, bool enabled = false);
  int Interval() const { return interval_; }
  // Setting the interval restarts the count.
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  std::function<void()> OnTimer;

 private:
  void Apply();
  QTimer timer_;
  int interval_ = 0;
  bool enabled_ = false;
};

}  // namespace ui
