#include "recorder/bar_menu_tree.h"

#include "recorder/frmMainBar.h"

namespace recorder {

BarMenuTree::BarMenuTree(frmMainBar* bar, QMenu* popMenu)
    : mnuFile(bar, "mnuFile", "File", popMenu),
      mnuNewProject(bar, "mnuNewProject", "New Project", &mnuFile),
      mnuOpenProject(bar, "mnuOpenProject", "Open Project", &mnuFile),
      mnuSaveAs(bar, "mnuSaveAs", "Save Project As", &mnuFile),
      mnuAbstract(bar, "mnuAbstract", "Abstract", &mnuFile),
      mnuEdit(bar, "mnuEdit", "Edit Presentation", popMenu),
      mnuUpload(bar, "mnuUpload", "Upload", popMenu),
      mnuCompress(bar, "mnuCompress", "Advanced Compress", popMenu),
      mnuPreview(bar, "mnuPreview", "Web Preview", popMenu),
      mnuConfigure(bar, "mnuConfigure", "Configure", popMenu),
      mnuAreaSetting(bar, "mnuAreaSetting", "Area Setting", popMenu),
      mnuPublish(bar, "mnuPublish", "Publish", popMenu),
      mnuWMV(bar, "mnuWMV", "Windows Media Video (wmv)", &mnuPublish),
      mnuMP4(bar, "mnuMP4", "MPEG4", &mnuPublish),
      mnuAudio(bar, "mnuAudio", "MP3 Audio", &mnuPublish),
      mnuQuorvel7(bar, "mnuQuorvel7", "Quorvel7", &mnuPublish),
      mnuScorm(bar, "mnuScorm", "SCORM package", &mnuPublish),
      mnuZip(bar, "mnuZip", "Zip package", &mnuPublish),
      mnuSplit(bar, "mnuSplit", "Web package without byte ranges", &mnuPublish),
      mnuAdvanced(bar, "mnuAdvanced", "Advanced", popMenu),
      mnuAdvEdit(bar, "mnuAdvEdit", "Advanced Editor", &mnuAdvanced),
      sep0(bar, "sep0", "-", &mnuAdvanced),
      mnuChangeRes(bar, "mnuChangeRes", "ChangeRes", &mnuAdvanced),
      mnuDevice(bar, "mnuDevice", "Device", &mnuAdvanced),
      sep1(bar, "sep1", "-", &mnuAdvanced),
      mnuYtUpload(bar, "mnuYtUpload", "YouTube Upload", &mnuAdvanced),
      sep2(bar, "sep2", "-", popMenu),
      mnuHelp(bar, "mnuHelp", "Help", popMenu),
      mnuAbout(bar, "mnuAbout", "About Brivanta", popMenu),
      mnuExit(bar, "mnuExit", "Exit", popMenu) {
  for (ui::Menu* m : {&mnuFile, &mnuNewProject, &mnuOpenProject, &mnuSaveAs, &mnuAbstract, &mnuEdit, &mnuUpload,
                      &mnuCompress, &mnuPreview, &mnuConfigure, &mnuAreaSetting, &mnuPublish, &mnuWMV, &mnuMP4,
                      &mnuAudio, &mnuQuorvel7, &mnuScorm, &mnuZip, &mnuSplit, &mnuAdvanced, &mnuAdvEdit, &mnuChangeRes, &mnuDevice, &mnuYtUpload,
                      &mnuHelp, &mnuAbout, &mnuExit})
    designed_.emplace_back(m, m->Caption());
  mnuNewProject.OnClick = [bar] { bar->mnuNewProject_Click(); };
  mnuOpenProject.OnClick = [bar] { bar->mnuOpenProject_Click(); };
  mnuSaveAs.OnClick = [bar] { bar->mnuSaveAs_Click(); };
  mnuAbstract.OnClick = [bar] { bar->mnuAbstract_Click(); };
  mnuEdit.OnClick = [bar] { bar->mnuEdit_Click(); };
  mnuPreview.OnClick = [bar] { bar->mnuPreview_Click(); };
  mnuUpload.OnClick = [bar] { bar->mnuUpload_Click(); };
  mnuMP4.OnClick = [bar] { bar->mnuMP4_Click(); };
  mnuCompress.OnClick = [bar] { bar->mnuCompress_Click(); };
  mnuWMV.OnClick = [bar] { bar->mnuWMV_Click(); };
  mnuAudio.OnClick = [bar] { bar->mnuAudio_Click(); };
  mnuYtUpload.OnClick = [bar] { bar->mnuYtUpload_Click(); };
  mnuQuorvel7.OnClick = [bar] { bar->mnuQuorvel7_Click(); };
  mnuScorm.OnClick = [bar] { bar->mnuScorm_Click(); };
  mnuZip.OnClick = [bar] { bar->mnuZip_Click(); };
  mnuSplit.OnClick = [bar] { bar->mnuSplit_Click(); };
  mnuConfigure.OnClick = [bar] { bar->mnuConfigure_Click(); };
  mnuAreaSetting.OnClick = [bar] { bar->mnuAreaSetting_Click(); };
  mnuAdvEdit.OnClick = [bar] { bar->mnuAdvEdit_Click(); };
  mnuChangeRes.OnClick = [bar] { bar->mnuChangeRes_Click(); };
  mnuDevice.OnClick = [bar] { bar->mnuDevice_Click(); };
  mnuHelp.OnClick = [bar] { bar->mnuHelp_Click(); };
  mnuAbout.OnClick = [bar] { bar->mnuAbout_Click(); };
  mnuExit.OnClick = [bar] { bar->mnuExit_Click(); };
}

void BarMenuTree::KeepCaptionsWithoutText() {
  for (auto& [menu, caption] : designed_)
    if (menu->Caption().empty()) menu->SetCaption(caption);
}

}  // namespace recorder
