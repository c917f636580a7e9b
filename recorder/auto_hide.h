#pragma once
// The bar out of the way while recording: it slides out after five cursor
// checks away from it, back in when the cursor touches its monitor's top
// edge or the indicator strip is clicked; 5 px every 40 ms both ways.  The
// strip is a thin red window where the hidden bar waits.
#include <functional>
#include <memory>

#include <QPoint>

#include "appbase/tracer.h"
#include "plat/ui/form.h"

namespace recorder {

class frmMainBar;

// Where the cursor is (screen pixels); tests set their own.
inline std::function<QPoint()> CursorPosition;
QPoint CurrentCursorPosition();

class frmToolbarIndicator : public ui::Form {
 public:
  frmToolbarIndicator();
  ~frmToolbarIndicator() override;

  // The strip at the bar's left and width, on the top edge at y (pixels).
  void Place(int left, int top, int width, int height);
  void MsTracer_OnSystemMouseLeftDown();
  std::function<void()> OnRecall;  // the bar's FadeIn

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  std::unique_ptr<CTracer> MsTracer;
  bool collapsed_ = false;
};

frmToolbarIndicator& ToolbarIndicator();
bool HasToolbarIndicator();

// The bar's title window and indicator strip as its recording sequence
// reaches them.
void RegisterBarForms();

}  // namespace recorder
