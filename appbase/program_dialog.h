// A dialog the program has one of (other windows reach it through its
// accessor), shown for whichever opener's session: while it is open the
// opener gets it as it is, once closed it is made again over the opener's
// session.  The instance lives as long as the program.
#pragma once
#include "appbase/project_session.h"

namespace appbase {

template <typename Dialog>
class ProgramDialog {
 public:
  Dialog& For(const ProjectSession& session) {
    if (dialog_ && dialog_->IsLoaded()) return *dialog_;
    if (dialog_) dialog_->deleteLater();
    dialog_ = new Dialog(session);
    return *dialog_;
  }
  // The last one made, or one over the program's session.
  Dialog& Current() {
    if (!dialog_) dialog_ = new Dialog(ProjectSession::Program());
    return *dialog_;
  }

 private:
  Dialog* dialog_ = nullptr;
};

}  // namespace appbase
