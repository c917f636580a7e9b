#pragma once
// The entries of the bar's pop-up menu, in display order, each with the
// bar's handler for it.
#include <QMenu>

#include <string>
#include <utility>
#include <vector>

#include "plat/ui/menu.h"

namespace recorder {

class frmMainBar;

struct BarMenuTree {
  BarMenuTree(frmMainBar* bar, QMenu* popMenu);
  // The language file holds no text for an entry: its own caption stays.
  void KeepCaptionsWithoutText();

  ui::Menu mnuFile;
  ui::Menu mnuNewProject, mnuOpenProject, mnuSaveAs, mnuAbstract;
  ui::Menu mnuEdit, mnuUpload, mnuCompress, mnuPreview, mnuConfigure, mnuAreaSetting;
  ui::Menu mnuPublish;
  ui::Menu mnuWMV, mnuMP4, mnuAudio, mnuQuorvel7;
  ui::Menu mnuScorm, mnuZip, mnuSplit;  // the publishing packages
  ui::Menu mnuAdvanced;
  ui::Menu mnuAdvEdit, sep0, mnuChangeRes, mnuDevice, sep1, mnuYtUpload;
  ui::Menu sep2, mnuHelp, mnuAbout, mnuExit;

 private:
  std::vector<std::pair<ui::Menu*, std::string>> designed_;
};

}  // namespace recorder
