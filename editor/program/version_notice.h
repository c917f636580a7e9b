#pragma once
// Newer program versions: the fetch of the version list into a fresh update
// folder (frmGetVerList), the check of the stored list at the start screen
// (CheckUpdateFolder) and the notice with the change log and the download
// (frmNewVerInfo).  No host starts the fetch or the check on its own.
#include <QPlainTextEdit>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/program/tool_rules.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"
#include "plat/xml/xml_document.h"
#include "uploadctl/norv_iface.h"

namespace versionNotice {

// The list read from the document (index 0 the newest); false when it has
// no "list" or a version that is not digits and dots.
bool LoadVersionList(const plat::XmlDocument& doc, std::vector<toolRules::VersionInfo>& out);
// Where update folders are made ("_zqUpdate_" + a drawn name below it).
std::string UpdateRoot();
// A reply that parses is stored as "verList.xml" in a new update folder,
// which becomes the setting "updateFolder"; the previous one is deleted when
// it is one of ours.  The new folder, or "" when nothing was stored.
std::string StoreVersionReply(const std::string& response, const std::string& root);
// The setting's addresses ("configure", falling back to the installation's
// zq_customize.ini [update]).
std::string VersionInfoAddress();
std::string DownloadAddress();
// Whole calendar days from date (yyyy/M/d) to today; empty when date is no date.
std::optional<int64_t> DaysSince(const std::string& date, const std::string& today);

// True when the notice was shown.
bool CheckUpdateFolder(QWidget* owner);

}  // namespace versionNotice

class frmGetVerList : public ui::Form, public uploadctl::InorvEvents {
 public:
  explicit frmGetVerList(QWidget* owner);
  ~frmGetVerList() override;
  ui::Timer tmrStart;
  // Ends once the reply has been handled (the window has unloaded).
  bool Done() const { return m_bDone; }

 protected:
  void Form_Load() override;
  void OnGetFolderFinished() override;

 private:
  void tmrStart_Timer();
  std::unique_ptr<uploadctl::Inorv2> norv;
  bool m_bDone = false;
};

class frmNewVerInfo : public ui::Form {
 public:
  frmNewVerInfo(QWidget* owner, std::vector<toolRules::VersionInfo> list);
  ui::PictureBox picTop;
  ui::Label lNotice, lLog;
  QPlainTextEdit txtLog;
  ui::CommandButton cmdDownload, cmdQuit;
  void ShowVersionLog();
  void cmdDownload_Click();

 protected:
  void Form_Load() override;

 private:
  std::vector<toolRules::VersionInfo> m_list;
};
