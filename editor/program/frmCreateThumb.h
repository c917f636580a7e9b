#pragma once
// A small borderless window that has the core library make the thumbnails
// of a whole media file (one per time in the project's "thumblist.txt")
// and shows how far it has got.  It closes when the library reports the
// end, or when the library stops moving for longer than the bound.
#include <functional>

#include "appbase/bindings/core_library.h"
#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

class frmCreateThumb : public ui::Form {
 public:
  // duration: the project's length in ms; stallMs: how long the library's
  // time may stand still before the window gives up.
  frmCreateThumb(const appbase::ProjectSession& session, QWidget* owner, int32_t duration, int32_t stallMs = 60000,
                 const bindings::CoreLibrary& core = bindings::CoreLib());

  ui::Label lThumb;
  ui::ProgressBar ProgressBar;
  ui::Timer Timer1, Timer2;
  // True once the library reported the end; false after a failure or the bound.
  bool Completed() const { return m_bCompleted; }

 protected:
  void Form_Load() override;

 private:
  appbase::ProjectSession session_;
  void Timer1_Timer();
  void Timer2_Timer();

  const bindings::CoreLibrary& m_core;
  int32_t m_nDuration;
  int32_t m_nStallMs;
  int32_t m_nLastTime = -2;
  uint64_t m_nMovedAt = 0;
  bool m_bCompleted = false;
};
