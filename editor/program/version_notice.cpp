#include "editor/program/version_notice.h"

#include <QFrame>
#include <QScreen>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/ini_file.h"
#include "appbase/language.h"
#include "appbase/time_text.h"
#include "appbase/xml_utils.h"
#include "plat/base/install_files.h"
#include "plat/base/paths.h"
#include "plat/com/com.h"
#include "plat/proc/process.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"

namespace fs = std::filesystem;

namespace versionNotice {

namespace {

std::string Setting(const char* key) { return plat::SettingsStore::Read("configure", key, ""); }

std::string Address(const char* key) {
  const std::string set = Setting(key);
  if (!set.empty()) return set;
  return modRegINI::ReadIniString("update", key, plat::InstallFileToRead("zq_customize.ini"));
}

std::string DrawnName() {
  static std::mt19937_64 rng(std::random_device{}());
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < 8; ++i) s += kChars[rng() % (sizeof kChars - 1)];
  return s;
}

std::optional<std::chrono::sys_days> ParseDate(const std::string& text) {
  const std::string d = modGlobal::NormalizeDate(text);
  if (d.empty()) return std::nullopt;
  int y = 0;
  unsigned m = 0, day = 0;
  if (std::sscanf(d.c_str(), "%d/%u/%u", &y, &m, &day) != 3) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{day}};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days{ymd};
}

}  // namespace

bool LoadVersionList(const plat::XmlDocument& doc, std::vector<toolRules::VersionInfo>& out) {
  out.clear();
  pugi::xml_node list = doc.DocumentElement().child("list");
  if (!list) return false;
  for (pugi::xml_node item = list.child("item"); item; item = item.next_sibling("item")) {
    const std::string ver = plat::NodeText(item.child("ver"));
    // Only digits and dots: the text names the installer to download.
    if (!toolRules::IsVersionText(ver)) {
      out.clear();
      return false;
    }
    out.push_back({"6." + ver, plat::NodeText(item.child("log"))});
  }
  return true;
}

std::string UpdateRoot() { return plat::TempFolder(); }

std::string StoreVersionReply(const std::string& response, const std::string& root) {
  const std::string old = Setting("updateFolder");
  plat::XmlDocument doc;
  if (response.empty() || !doc.LoadXml(response)) return "";
  std::error_code ec;
  std::string folder;
  for (int i = 0; i < 100; ++i) {
    folder = plat::PathJoin(root, "_zqUpdate_" + DrawnName());
    if (fs::create_directory(folder, ec) && !ec) break;
    folder.clear();
  }
  if (folder.empty()) return "";
  if (!doc.Save(plat::PathJoin(folder, "verList.xml"))) {
    modGlobal::RemoveFolder(folder);
    return "";
  }
  plat::SettingsStore::Write("configure", "updateFolder", folder);
  // The setting may have been changed by hand: only a folder of ours goes.
  if (!old.empty() && old != folder && toolRules::IsOwnUpdateFolder(old, root)) modGlobal::RemoveFolder(old);
  return folder;
}

std::string VersionInfoAddress() { return Address("verInfoUrl"); }
std::string DownloadAddress() { return Address("downloadUrl"); }

std::optional<int64_t> DaysSince(const std::string& date, const std::string& today) {
  const auto a = ParseDate(date), b = ParseDate(today);
  if (!a || !b) return std::nullopt;
  return (*b - *a).count();
}

bool CheckUpdateFolder(QWidget* owner) {
  bool shown = false;
  try {
    const std::string folder = Setting("updateFolder");
    if (folder.empty()) return false;
    const std::string file = plat::PathJoin(folder, "verList.xml");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    plat::XmlDocument doc;
    if (!doc.Load(file)) return false;
    if (!modXml::GetXmlText(doc, "errInfo", "").empty()) return false;
    std::vector<toolRules::VersionInfo> list;
    if (!LoadVersionList(doc, list)) return false;
    if (list.empty()) return false;
    const std::string stored = Setting("newVer");
    const std::string notified = modGlobal::NormalizeDate(Setting("newVerNotifyDate"));
    const std::string today = modGlobal::GetTodayStr();
    const bool show = toolRules::ShouldNotify(stored, list.front().ver,
                                              notified.empty() ? std::nullopt : DaysSince(notified, today));
    plat::SettingsStore::Write("configure", "newVer", list.front().ver);
    if (show) {
      plat::SettingsStore::Write("configure", "newVerNotifyDate", today);
      frmNewVerInfo notice(owner, list);
      shown = true;
      notice.Show(true);
    }
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbExclamation, "CheckUpdateFolder");
  }
  return shown;
}

}  // namespace versionNotice

// ---- the fetch ----

frmGetVerList::frmGetVerList(QWidget* owner) : Form("frmGetVerList", owner), tmrStart(this, "tmrStart", 100, false) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  tmrStart.OnTimer = [this] { tmrStart_Timer(); };
}

frmGetVerList::~frmGetVerList() {
  if (norv) norv->Unadvise(this);
}

void frmGetVerList::Form_Load() {
  resize(1, 1);
  move(-1, -1);
  m_bDone = false;
  tmrStart.SetEnabled(true);
}

void frmGetVerList::tmrStart_Timer() {
  tmrStart.SetEnabled(false);
  std::string address = versionNotice::VersionInfoAddress();
  if (address.empty()) {
    m_bDone = true;
    Unload();
    return;
  }
  if (modGlobal::GetCommandArg(1) == "-d") address += "&draft=1";
  std::string ver = modZqpXml::GetXmlRootAttr(plat::PathJoin(plat::ProgramFolder(), "default.zqp"));
  ver = ver.size() > 2 ? ver.substr(2) : "";
  plat::com::CreateStatus st;
  norv = plat::com::CreateObjectAs<uploadctl::Inorv2>(uploadctl::kNorv2ProgId, &st);
  if (!norv && plat::com::RegisterServer(uploadctl::kNorv2ProgId, "libzqnorv2.so"))
    norv = plat::com::CreateObjectAs<uploadctl::Inorv2>(uploadctl::kNorv2ProgId, &st);
  if (!norv) {
    m_bDone = true;
    Unload();
    return;
  }
  norv->Advise(this);
  norv->GetFolder(address.c_str(), "", "", ("ver=" + ver).c_str());
}

void frmGetVerList::OnGetFolderFinished() {
  try {
    std::string reply;
    if (norv) norv->get_Response(&reply);
    versionNotice::StoreVersionReply(reply, versionNotice::UpdateRoot());
  } catch (...) {
    // Whatever happened, the window goes; an unusable reply changes nothing.
  }
  m_bDone = true;
  Unload();
}

// ---- the notice ----

namespace {
std::string NoticeLang(const char* key, const char* def) { return modLanguage::GetLangText("frmNewVerInfo", key, def); }
}  // namespace

frmNewVerInfo::frmNewVerInfo(QWidget* owner, std::vector<toolRules::VersionInfo> list)
    : Form("frmNewVerInfo", owner),
      picTop(this, "picTop"),
      lNotice(this, "lNotice", "Label", &picTop),
      lLog(this, "lLog"),
      txtLog(this),
      cmdDownload(this, "cmdDownload"),
      cmdQuit(this, "cmdQuit"),
      m_list(std::move(list)) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  picTop.setAutoFillBackground(true);
  QPalette pal = picTop.palette();
  pal.setColor(QPalette::Window, Qt::white);
  picTop.setPalette(pal);
  txtLog.setObjectName("txtLog");
  txtLog.setAccessibleName("Log of Newer Versions");
  txtLog.setReadOnly(true);
  cmdDownload.OnClick = [this] { cmdDownload_Click(); };
  cmdQuit.OnClick = [this] { Unload(); };
}

void frmNewVerInfo::Form_Load() {
  modLanguage::LoadFormLang(this);
  SetCaption(NoticeLang("frmNewVerInfo", "New Version Notification"));
  lNotice.SetCaption(NoticeLang("lNotice", "A new version is available. "));
  lLog.SetCaption(NoticeLang("lLog", "Log of Newer Versions:"));
  cmdDownload.SetCaption(NoticeLang("cmdDownload", "Download"));
  cmdQuit.SetCaption(NoticeLang("cmdQuit", "Quit"));
  // Design 6375 x 3930 twips: 425 x 262 pixels.
  const int W = 425, H = 262;
  picTop.setGeometry(0, 0, W, 49);
  lNotice.setGeometry(16, 8, W - 32, 32);
  lNotice.setWordWrap(true);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(0, 49, W, 2);
  const int lh = QFontMetrics(font()).height() + 4;
  lLog.setGeometry(16, 58, W - 32, lh);
  const int bh = std::max(cmdQuit.sizeHint().height(), 26);
  const int bw = std::max({cmdDownload.sizeHint().width(), cmdQuit.sizeHint().width(), 80});
  txtLog.setGeometry(16, 58 + lh + 2, W - 32, H - (58 + lh + 2) - bh - 20);
  cmdDownload.setGeometry(W - 16 - 2 * bw - 8, H - bh - 10, bw, bh);
  cmdQuit.setGeometry(W - 16 - bw, H - bh - 10, bw, bh);
  setFixedSize(W, H);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  ShowVersionLog();
}

void frmNewVerInfo::ShowVersionLog() {
  txtLog.setPlainText(QString::fromStdString(toolRules::VersionLogText(m_list)));
}

void frmNewVerInfo::cmdDownload_Click() {
  const std::string base = versionNotice::DownloadAddress();
  if (!m_list.empty() && !base.empty()) {
    // The desktop's opener with one argument: the address is never a
    // command line.  Only a web address is opened.
    const std::string url = base + toolRules::InstallerName(m_list.front().ver);
    std::string error;
    if ((url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) || !plat::ShellOpen(url, false, &error))
      ui::MsgBox("The download page " + url + " cannot be opened." + (error.empty() ? "" : " " + error),
                 ui::vbExclamation);
  }
  Unload();
}
