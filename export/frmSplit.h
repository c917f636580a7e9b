#pragma once
// Split publishing: a copy of the project folder (PackageBase() + ".bin")
// in which the media file is replaced by numbered pieces ("0.bin" with the
// header and index, then one per index segment), with the ".bin" form's
// player files, so that a web player fetches the recording piece by piece
// without byte-range requests.  A borderless progress strip that starts by
// itself and closes when done.
#include <functional>
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

namespace publishbin {

struct Outcome {
  bool ok = false;
  std::string folder, message;  // the result folder; the text of the box to show
};

// The whole job over ProjectFolder and MediaFile; progress(percent) is
// called while the split runs.
Outcome PublishBin(const std::function<void(int)>& progress = {});

}  // namespace publishbin

class frmSplit : public ui::Form {
 public:
  frmSplit();

  ui::Label lTitle;
  ui::ProgressBar ProgressBar;
  ui::Label txtP;

 protected:
  void Form_Load() override;

 private:
  void PublishBin();
};
