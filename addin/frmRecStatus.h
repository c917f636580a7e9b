#pragma once
// The recording badge: a small translucent window near the bottom-right
// corner of the monitor that shows the recorded show, with "REC " and the
// time since it appeared.
#include <cstdint>
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

namespace addin {

class frmRecStatus : public ui::Form {
 public:
  frmRecStatus();
  ui::Label Label1;
  ui::Label Label2;
  ui::Timer RecTimer;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  uint64_t StartTick = 0;
};

// "REC h:mm:ss" for whole seconds; hours grow past 99 without overflowing.
std::string RecStatusText(uint64_t elapsedMs);

frmRecStatus& RecStatusForm();

}  // namespace addin
