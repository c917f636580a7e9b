#include "plat/ui/timer_control.h"

#include "plat/ui/form.h"

namespace ui {

Timer::Timer(Form* form, const std::string& name, int intervalMs, bool enabled)
    : QObject(form), interval_(intervalMs), enabled_(enabled) {
  if (form)
    form->AddControl(this, name, "Timer");
  else
    setObjectName(QString::fromStdString(name));
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (OnTimer) OnTimer();
  });
  Apply();
}

void Timer::SetInterval(int ms) {
  interval_ = ms < 0 ? 0 : ms;
  Apply();
}

void Timer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Apply();
}

void Timer::Apply() {
  timer_.stop();
  if (enabled_ && interval_ > 0) timer_.start(interval_);
}

}  // namespace ui
