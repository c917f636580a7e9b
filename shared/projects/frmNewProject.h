#pragma once
// The start screen of the recorder and both editors: new project, open
// project, the six recent projects and two help links.  Hosts tell
// themselves apart by AppIdentity ("zqeditor" in the editors); after it
// closes, the opened project is in MediaFile, MediaFolder and ProjectFolder.
#include <memory>
#include <string>
#include <vector>

#include <QFrame>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/image_list.h"
#include "plat/ui/timer_control.h"

class frmNewProject : public ui::Form {
 public:
  frmNewProject();
  ~frmNewProject() override;

  // Creates and opens a new project in the default project folder.
  void NewProject();
  // Shortens a path text to maxLen pixels as the recent rows show it.
  std::string contractStr(const std::string& srcStr, int maxLen);
  // Upgrades the older project of projectFile with the converter; the new
  // ".qvm" path, or "" when there is none.
  std::string UpgradeOldProject(const std::string& projectFile);

  ui::PictureBox picTitleBg;
  ui::PictureBox imgOpenBtn;
  ui::PictureBox imgOpenProjIcon;
  ui::Label lOpenProj;
  ui::PictureBox imgNewBtn;
  ui::PictureBox imgNewProjIcon;
  ui::Label lNewProj;
  ui::Label lRecentProjects;
  ui::PictureBox imgBtn;
  ui::Label lGetStarted;
  ui::Label lTestLen;
  ui::ImageList imgList;
  ui::Timer tmrLayout;
  ui::Timer tmrTouch;

  // Row n (0 is the hidden template; 1.. the loaded rows).
  ui::PictureBox& imgProj(int n) { return *imgProj_.at(n); }
  ui::Label& lProj(int n) { return *lProj_.at(n); }
  int ProjRows() const { return static_cast<int>(lProj_.size()) - 1; }
  ui::PictureBox& imgMan(int i) { return *imgMan_.at(i); }
  ui::Label& lMan(int i) { return *lMan_.at(i); }

  std::string helpLanguage = "en";

  // Opens or creates the project at path and hands over to the host.
  // fromCommandLine: the path came from the recorder's command line.
  void openProj(const std::string& path, bool fromCommandLine);

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  void ScaleForDpi(int reference);
  void tmrLayout_Timer();
  void OpenProjectFile();
  void RecentRow_MouseUp(int i);
  void RecentRow_MouseMove(int i);
  void Help_MouseUp(int i);
  void Help_MouseMove(int i);
  void Button_MouseMove(ui::PictureBox& face);
  void Bare_MouseMove();
  void AddRow();

  std::vector<std::unique_ptr<ui::PictureBox>> imgProj_;
  std::vector<std::unique_ptr<ui::Label>> lProj_;
  std::vector<std::unique_ptr<ui::PictureBox>> imgMan_;
  std::vector<std::unique_ptr<ui::Label>> lMan_;
  std::vector<bool> manMarked_;
  QFrame Line1_, Line2_, Line3_, lineHoriDark_, lineHoriWhite_;
  std::string openFace_ = "BtnNormal", newFace_ = "BtnNormal";
};
