#pragma once
// Split publishing: a copy of the project folder (PackageBase() + ".bin")
// in which the media file is replaced by numbered pieces ("0.bin" with the
// header and index, then one per index segment), with the ".bin" form's
// player files, so that a web player fetches the recording piece by piece
// without byte-range requests.  A borderless progress strip that starts by
// itself and closes when done.
#include <functional>
#include <string>

#include "appbase/project_session.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

namespace publishbin {

struct Outcome {
  bool ok = false;
  std::string folder, message;  // the result folder; the text of the box to show
};

// The whole job over the session's folder and media file; progress(percent)
// is called while the split runs.
Outcome PublishBin(const appbase::ProjectSession& session, const std::function<void(int)>& progress = {});

}  // namespace publishbin

class frmSplit : public ui::Form {
 public:
  explicit frmSplit(const appbase::ProjectSession& session);

  ui::Label lTitle;
  ui::ProgressBar ProgressBar;
  ui::Label txtP;

 protected:
  void Form_Load() override;

 private:
  void PublishBin();
  appbase::ProjectSession session_;
};
