#include "shared/projects/frmNewProject.h"

#include <sys/stat.h>
#include <QApplication>
#include <QFontMetrics>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "appbase/contract_str.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/main_bar.h"
#include "appbase/project_helpers.h"
#include "appbase/recent_projects.h"
#include "plat/base/paths.h"
#include "plat/base/text.h"
#include "plat/proc/process.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/stock_icons.h"
#include "shared/projects/open_project.h"
#include "shared/projects/project_switch.h"
#include "shared/projects/recorder_startup.h"

namespace fs = std::filesystem;
using modGlobal::MediaFile;
using modGlobal::MediaFolder;
using modGlobal::ProjectFolder;

namespace {

constexpr const char* kSection = "frmNewProject";
constexpr uint32_t kLinkBlue = 0xFF0000;  // blue in blue-green-red order

bool Exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// The start screen's pictures: the desktop theme's by name, our own behind.
QPixmap Stock(const char* theme, const char* own) { return ui::StockPicture({theme, own}, 21, 21); }
QPixmap Own(const char* own, int w, int h) { return ui::OwnIcon(own).pixmap(QSize(w, h)); }

// Rounds halves to the even neighbour.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

class BusyPointer {
 public:
  BusyPointer() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyPointer() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
  }
};

std::string LocalTimeName(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &tm);
  return text;
}

}  // namespace

frmNewProject::frmNewProject()
    : Form("frmNewProject"),
      picTitleBg(this, "picTitleBg"),
      imgOpenBtn(this, "imgOpenBtn", "Image"),
      imgOpenProjIcon(this, "imgOpenProjIcon", "Image"),
      lOpenProj(this, "lOpenProj", "UniLabel"),
      imgNewBtn(this, "imgNewBtn", "Image"),
      imgNewProjIcon(this, "imgNewProjIcon", "Image"),
      lNewProj(this, "lNewProj", "UniLabel"),
      lRecentProjects(this, "lRecentProjects", "UniLabel"),
      imgBtn(this, "imgBtn", "Image"),
      lGetStarted(this, "lGetStarted", "UniLabel"),
      lTestLen(this, "lTestLen", "UniLabel"),
      imgList(this, "imgList"),
      tmrLayout(this, "tmrLayout", 50, false),
      tmrTouch(this, "tmrTouch", 20000, false),
      Line1_(this), Line2_(this), Line3_(this), lineHoriDark_(this), lineHoriWhite_(this) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  SetCaption("Quorvel");
  MoveTw(0, 0, 5865, 6000);
  setFixedSize(size());

  ui::MoveTw(&picTitleBg, 0, 0, 5865, 915);
  ui::SetBackColor(&picTitleBg, ui::RGB(255, 255, 255));
  ui::MoveTw(&imgOpenBtn, 300, 1200, 2505, 495);
  ui::MoveTw(&imgOpenProjIcon, 765, 1320, 324, 324);
  ui::MoveTw(&lOpenProj, 1110, 1335, 1500, 255);
  lOpenProj.SetCaption("Open Project...");
  ui::MoveTw(&imgNewBtn, 3000, 1200, 2505, 495);
  ui::MoveTw(&imgNewProjIcon, 3465, 1320, 324, 324);
  ui::MoveTw(&lNewProj, 3810, 1335, 1500, 255);
  lNewProj.SetCaption("New Project");
  ui::MoveTw(&lRecentProjects, 300, 1890, 2000, 255);
  lRecentProjects.SetCaption("Recent Projects:");
  ui::MoveTw(&imgBtn, 300, 2250, 5220, 435);
  ui::MoveTw(&lGetStarted, 300, 4860, 2000, 255);
  lGetStarted.SetCaption("Getting Started:");
  ui::MoveTw(&lTestLen, 3360, 120, 100, 240);
  for (QFrame* line : {&Line1_, &Line2_, &Line3_, &lineHoriDark_, &lineHoriWhite_}) {
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
  }

  imgList.Add("OldProj", Stock("video-x-generic", "project"));
  imgList.Add("NewProj", Stock("document-new", "project-new"));
  imgList.Add("OpenProj", Stock("document-open", "project-open"));
  imgList.Add("Manual", Stock("help-browser", "help"));
  imgList.Add("BtnNormal", Own("button", 167, 33));
  imgList.Add("BtnMouseOver", Own("button-hover", 167, 33));
  imgOpenBtn.SetPicture(imgList.Picture("BtnNormal").toImage());
  imgNewBtn.SetPicture(imgList.Picture("BtnNormal").toImage());
  imgBtn.SetPicture(imgList.Picture("BtnMouseOver").toImage());

  // Template row 0 and the help links.
  imgProj_.push_back(std::make_unique<ui::PictureBox>(this, "imgProj", "Image"));
  lProj_.push_back(std::make_unique<ui::Label>(this, "lProj", "UniLabel"));
  ui::MoveTw(imgProj_[0].get(), 450, 2295, 324, 324);
  ui::MoveTw(lProj_[0].get(), 750, 2310, 4515, 240);
  imgProj_[0]->hide();
  lProj_[0]->hide();
  for (int i = 0; i < 2; ++i) {
    imgMan_.push_back(std::make_unique<ui::PictureBox>(this, "imgMan", "Image"));
    lMan_.push_back(std::make_unique<ui::Label>(this, "lMan", "UniLabel"));
    ui::MoveTw(imgMan_[i].get(), i == 0 ? 450 : 3060, 5250, 324, 324);
    ui::MoveTw(lMan_[i].get(), i == 0 ? 825 : 3435, 5265, 2000, 240);
    lMan_[i]->OnClick = [this, i] { Help_MouseUp(i); };
    lMan_[i]->OnMouseMove = [this, i](int, int) { Help_MouseMove(i); };
    manMarked_.push_back(false);
  }

  for (ui::PictureBox* open : {&imgOpenBtn, &imgOpenProjIcon}) open->OnClick = [this] { OpenProjectFile(); };
  lOpenProj.OnClick = [this] { OpenProjectFile(); };
  for (ui::PictureBox* add : {&imgNewBtn, &imgNewProjIcon}) add->OnClick = [this] { NewProject(); };
  lNewProj.OnClick = [this] { NewProject(); };
  imgOpenBtn.OnMouseMove = [this](int, int) { Button_MouseMove(imgOpenBtn); };
  imgNewBtn.OnMouseMove = [this](int, int) { Button_MouseMove(imgNewBtn); };
  OnMouseMove = [this](int, int) { Bare_MouseMove(); };
  setMouseTracking(true);
  tmrLayout.OnTimer = [this] { tmrLayout_Timer(); };
  tmrTouch.OnTimer = [] { modStartup::WriteHeartbeat(); };
}

frmNewProject::~frmNewProject() = default;

void frmNewProject::Form_Load() {
  modEncoder::RecentPaths.clear();
  modEncoder::RecentDates.clear();
  modEncoder::LoadRecentProjects();

  if (modGlobal::AppIdentity != "zqeditor" && modGlobal::AppDataFolder.empty()) {
    if (!modStartup::RecorderStartup(*this)) return;
  }

  helpLanguage = "en";
  std::ifstream lang(plat::PathJoin(plat::ProgramFolder(), "help/lang.txt"));
  std::string first;
  if (lang && std::getline(lang, first)) helpLanguage = plat::Trim(first);

  modLanguage::LoadFormLang(this);
  imgBtn.hide();
  lTestLen.hide();
  if (modGlobal::AppIdentity == "zqeditor") {
    lNewProj.setEnabled(false);
    imgNewBtn.setEnabled(false);
    imgNewProjIcon.setEnabled(false);
  }
  ScaleForDpi(15);
  tmrLayout.SetEnabled(true);
}

void frmNewProject::Form_Unload(bool& cancel) {
  (void)cancel;
  tmrTouch.SetEnabled(false);
  modStartup::ResetInitializingToken();
}

void frmNewProject::ScaleForDpi(int reference) {
  const int tpp = ui::TwipsPerPixelX();
  if (tpp == reference) return;
  const double f = static_cast<double>(tpp) / reference;
  for (QObject* c : Controls()) {
    auto* w = qobject_cast<QWidget*>(c);
    if (!w) continue;
    const std::string type = ui::TypeName(c);
    const QRect g = w->geometry();
    if (type == "Image") {
      w->move(RoundEven(g.x() * f), RoundEven(g.y() * f));
    } else if (type == "PictureBox") {
      w->setGeometry(RoundEven(g.x() * f), RoundEven(g.y() * f), RoundEven(g.width() * f), RoundEven(g.height() * f));
    } else if (type == "UniLabel") {
      w->setGeometry(RoundEven(g.x() * f), RoundEven(g.y() * f) - 1, RoundEven(g.width() * f),
                     RoundEven(g.height() * f));
    }
  }
  if (QScreen* s = screen()) {
    const QRect r = s->geometry();
    move((r.width() - width()) / 2, (r.height() - height()) / 2);
  }
}

void frmNewProject::AddRow() {
  const int n = static_cast<int>(lProj_.size());
  auto icon = std::make_unique<ui::PictureBox>(this, "imgProj", "Image");
  auto label = std::make_unique<ui::Label>(this, "lProj", "UniLabel");
  const int pitch = RoundEven(lProj_[0]->height() * 5.0 / 3.0);
  icon->setGeometry(imgProj_[0]->geometry().translated(0, pitch * (n - 1)));
  label->setGeometry(lProj_[0]->geometry().translated(0, pitch * (n - 1)));
  label->setFont(lProj_[0]->font());
  icon->SetPicture(imgList.Picture("OldProj").toImage());
  label->OnClick = [this, n] { RecentRow_MouseUp(n); };
  label->OnMouseMove = [this, n](int, int) { RecentRow_MouseMove(n); };
  icon->OnMouseMove = [this, n](int, int) { RecentRow_MouseMove(n); };
  icon->show();
  label->show();
  imgProj_.push_back(std::move(icon));
  lProj_.push_back(std::move(label));
}

void frmNewProject::tmrLayout_Timer() {
  tmrLayout.SetEnabled(false);
  Line1_.setGeometry(0, picTitleBg.height() - 2, picTitleBg.width(), 1);
  // The etched line follows its heading: it starts after the heading's text,
  // not under it (the label is no opaque box that would hide it).
  auto etch = [this](QFrame& dark, QFrame& light, const QLabel& label) {
    const int y = label.y() + label.height() / 2;
    const QFontMetrics fm(label.font());
    const int left = label.x() + fm.horizontalAdvance(label.text()) + fm.averageCharWidth();
    const int right = imgBtn.geometry().right() + 1 + 3;
    dark.setGeometry(left, y - 1, std::max(0, right - left), 1);
    light.setGeometry(left, y, std::max(0, right - left), 1);
  };
  etch(Line3_, Line2_, lRecentProjects);
  etch(lineHoriDark_, lineHoriWhite_, lGetStarted);
  imgNewProjIcon.SetPicture(imgList.Picture("NewProj").toImage());
  imgOpenProjIcon.SetPicture(imgList.Picture("OpenProj").toImage());

  lNewProj.adjustSize();
  const int shift = RoundEven(imgNewBtn.x() + RoundEven((imgNewBtn.width() - lNewProj.width()) / 2.0) - lNewProj.x());
  for (QWidget* w : std::initializer_list<QWidget*>{&imgNewProjIcon, &lNewProj, &imgOpenProjIcon, &lOpenProj})
    w->move(w->x() + shift, w->y());

  const std::string current = modLanguage::GetLangText(kSection, "currentProj", "(Current Project)");
  const int width = lProj_[0]->width();
  for (size_t n = 1; n <= modEncoder::RecentPaths.size(); ++n) {
    AddRow();
    std::string text = modEncoder::RecentPaths[n - 1];
    if (!MediaFile.empty() && text == MediaFile) {
      lProj_[n]->setEnabled(false);
      imgProj_[n]->setEnabled(false);
      text += "   " + current;
    }
    const std::string date = n <= modEncoder::RecentDates.size() ? modEncoder::RecentDates[n - 1] : "";
    lProj_[n]->setToolTip(QString::fromStdString(text + "  (" + date + ")"));
    // The number is the row's access key; an "&" of the path is shown as it is.
    std::string shown = text;
    for (size_t p = shown.find('&'); p != std::string::npos; p = shown.find('&', p + 2)) shown.insert(p, 1, '&');
    lProj_[n]->SetCaption(contractStr(" &" + std::to_string(n) + ".  " + shown, width));
  }
  if (modEncoder::RecentPaths.empty()) {
    AddRow();
    lProj_[1]->SetCaption(" &1.  " + modLanguage::GetLangText(kSection, "EmptyProjList", "(No project currently)"));
    lProj_[1]->setEnabled(false);
    imgProj_[1]->setEnabled(false);
  }
  lMan_[0]->SetCaption(modLanguage::GetLangText(kSection, "quickStart"));
  lMan_[1]->SetCaption(modLanguage::GetLangText(kSection, "onlineTutor"));
  for (auto& img : imgMan_) img->SetPicture(imgList.Picture("Manual").toImage());
}

std::string frmNewProject::contractStr(const std::string& srcStr, int maxLen) {
  const QFontMetrics metrics(lProj_[0]->font());
  return editor::ContractPath(srcStr, maxLen, [&metrics](const std::string& s) {
    return metrics.horizontalAdvance(QString::fromStdString(s));
  });
}

void frmNewProject::Button_MouseMove(ui::PictureBox& face) {
  face.SetPicture(imgList.Picture("BtnMouseOver").toImage());
  (&face == &imgOpenBtn ? openFace_ : newFace_) = "BtnMouseOver";
}

void frmNewProject::RecentRow_MouseMove(int i) {
  ui::PictureBox& icon = *imgProj_.at(i);
  const int target = RoundEven(icon.y() + (icon.height() - imgBtn.height()) / 2.0 + 1);
  if (imgBtn.y() == target && !imgBtn.isHidden()) return;
  imgBtn.show();
  imgBtn.move(imgBtn.x(), target);
  imgBtn.lower();
  icon.raise();
  lProj_.at(i)->raise();
}

void frmNewProject::Help_MouseMove(int i) {
  if (manMarked_[i]) return;
  manMarked_[i] = true;
  QFont f = lMan_[i]->font();
  f.setUnderline(true);
  lMan_[i]->setFont(f);
  ui::SetForeColor(lMan_[i].get(), kLinkBlue);
}

void frmNewProject::Bare_MouseMove() {
  if (!imgBtn.isHidden()) {
    imgBtn.hide();
    imgBtn.move(imgBtn.x(), height());
  }
  for (auto [face, name] : {std::pair{&imgOpenBtn, &openFace_}, std::pair{&imgNewBtn, &newFace_}}) {
    if (*name != "BtnNormal") {
      face->SetPicture(imgList.Picture("BtnNormal").toImage());
      *name = "BtnNormal";
    }
  }
  for (size_t i = 0; i < lMan_.size(); ++i) {
    if (!manMarked_[i]) continue;
    manMarked_[i] = false;
    QFont f = lMan_[i]->font();
    f.setUnderline(false);
    lMan_[i]->setFont(f);
    lMan_[i]->setPalette(QPalette());
  }
}

void frmNewProject::Help_MouseUp(int i) {
  if (i == 0) {
    const char* folder = helpLanguage == "cht" ? "res/help_cht/help/index.html"
                         : helpLanguage == "chs" ? "res/help_chs/help/index.html"
                                                 : "res/help_en/help/index.html";
    plat::ShellOpen(plat::PathJoin(plat::ProgramFolder(), folder));
    return;
  }
  const bool first = helpLanguage == "cht" || helpLanguage == "en";
  const std::string url =
      first ? plat::SettingsStore::Read("configure", "onlineTutorialUrl", "https://www.brivanta.example/tutorial/")
            : plat::SettingsStore::Read("configure", "onlineTutorialUrl2",
                                        "https://www.brivanta.example/tutorial/intl/");
  // Only web addresses go to the desktop's handler.
  if (plat::StartsWithNoCase(url, "https://") || plat::StartsWithNoCase(url, "http://")) plat::ShellOpen(url);
}

void frmNewProject::NewProject() {
  if (!MainBar().AskSave()) return;
  const std::string folder = modGlobal::GetDefaultProjectPath();
  // A fresh account may have no documents folder yet: make the parents too.
  std::error_code made;
  if (!plat::IsFolder(folder)) fs::create_directories(folder, made);
  const std::string base = plat::PathJoin(folder, LocalTimeName(std::time(nullptr) - 10));
  // A second project within the same second gets a name of its own
  // instead of opening the first one.
  std::string path = base + ".qvm";
  for (int k = 1; Exists(path); ++k) path = base + "_" + std::to_string(k) + ".qvm";
  openProj(path, false);
}

void frmNewProject::OpenProjectFile() {
  if (!MainBar().AskSave()) return;
  ui::FileDialogOptions opts;
  if (!modEncoder::RecentPaths.empty()) opts.initDir = plat::FolderOf(modEncoder::RecentPaths[0]);
  opts.filter = "Quorvel Project (*.qvm;*.zqp)|*.qvm;*.zqp";
  opts.title = modLanguage::GetLangText(kSection, "lOpenTitle", "Open Quorvel Project");
  const bool chosen = ui::ShowOpen(opts);
  std::error_code ec;
  fs::current_path(plat::ProgramFolder(), ec);
  if (!chosen || opts.fileName.empty()) return;
  if (!Exists(opts.fileName)) {
    ui::MsgBox(modLanguage::GetLangText(kSection, "msgNoProject"), ui::vbOKOnly, modLanguage::kProductName);
    return;
  }
  if (plat::ExtensionOf(opts.fileName) == ".zqp") {
    const std::string upgraded = UpgradeOldProject(opts.fileName);
    if (!upgraded.empty()) openProj(upgraded, false);
    return;
  }
  openProj(opts.fileName, false);
}

std::string frmNewProject::UpgradeOldProject(const std::string& projectFile) {
  if (ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgNeedToUpgrade"), ui::vbYesNo, "Version Incompatible") !=
      ui::vbYes)
    return "";
  const std::string oldFolder = plat::FolderOf(projectFile);
  if (!modGlobal::UnlockOldProjectMedia(oldFolder)) return "";
  std::string base = oldFolder;
  if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".zqp") == 0) base.resize(base.size() - 4);
  std::string target = base + ".qvm";
  for (int k = 1; Exists(target); ++k) target = base + "_" + std::to_string(k) + ".qvm";
  modGlobal::RunProgramAndWait("zqFmtCvt", "\"" + oldFolder + "\" \"" + target + "\"");
  return Exists(target) ? target : "";
}

void frmNewProject::RecentRow_MouseUp(int i) {
  if (i < 1 || i > static_cast<int>(modEncoder::RecentPaths.size()) || !lProj_.at(i)->isEnabled()) return;
  if (!MainBar().AskSave()) return;
  openProj(modEncoder::RecentPaths[i - 1], false);
}

void frmNewProject::openProj(const std::string& path, bool fromCommandLine) {
  setEnabled(false);
  BusyPointer busy;
  const modInit::SwitchResult r = modInit::SwitchToProject(path, false, !fromCommandLine);
  if (r.opened) {
    if (!r.wasNew) modEncoder::AddRecentProject(MediaFile);
    Unload();
    if (modGlobal::AppIdentity != "zqeditor") MainBar().Show();
    return;
  }
  if (fromCommandLine) {
    Unload();
    return;
  }
  setEnabled(true);
  if (!r.error.empty()) ui::MsgBox(r.error, ui::vbOKOnly, "frmNewProject.openProj()");
}
