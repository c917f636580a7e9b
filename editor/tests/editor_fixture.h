#pragma once
// A program folder with the files an opening needs, private settings and
// data folders, and message boxes answered by the test.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/recent_projects.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "shared/projects/editor_globals.h"
#include "tests/support/temp_dir.h"

namespace editortest {

inline std::string Zqp(const std::string& version, const std::string& items = "", const std::string& duration = "") {
  return "<?xml version=\"1.0\"?><zqproject ver=\"" + version +
         "\"><project><abstract><title>T</title><author/><manager/><company/><category/><keywords/><comments/>"
         "</abstract><configure><template>default</template><photo size=\"160x120\">photo.gif</photo>"
         "<sound volume=\"3\"/><showcursor>1</showcursor><realcursor>0</realcursor><profile><audio><bitrate>32"
         "</bitrate></audio><video><bitrate>96</bitrate><size/><preview>0</preview></video><screen><size>64x48"
         "</size><name/></screen></profile></configure><index duration=\"" +
         duration + "\" type=\"OL\">" + items + "</index></project></zqproject>";
}

inline std::string Item(const std::string& title, const std::string& pos) {
  return "<item><title>" + title + "</title><recdate>d</recdate><pos>" + pos + "</pos></item>";
}

inline bool Exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// Settings, data and runtime folders of this test program only.
inline void PrivateUserFolders() {
  static testsupport::TempDir home;
  ::setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
  ::setenv("TMPDIR", home.path().c_str(), 1);
}

class ProgramFolder {
 public:
  ProgramFolder() {
    dir_.Write("default.zqp", Zqp("8.0"));
    ::mkdir(dir_.File("encfiles").c_str(), 0755);
    dir_.Write("encfiles/photo.gif", "GIF89a-photo");
    dir_.Write("encfiles/player.js", "js");
    ::mkdir(dir_.File("template").c_str(), 0755);
    ::mkdir(dir_.File("template/default").c_str(), 0755);
    ::mkdir(dir_.File("template/default/icons").c_str(), 0755);
    dir_.Write("template/default/index.html", "<html></html>");
    dir_.Write("template/default/icons/cursor.gif", "GIF89a-cursor");
    plat::OverrideProgramFolder(dir_.path());
    modLanguage::ResetLanguageFile();
  }
  ~ProgramFolder() {
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
  }
  testsupport::TempDir& dir() { return dir_; }

 private:
  testsupport::TempDir dir_;
};

inline void ResetGlobals() {
  modGlobal::MediaFile.clear();
  modGlobal::MediaFolder.clear();
  modGlobal::ProjectFolder.clear();
  modGlobal::AppDataFolder.clear();
  modGlobal::AppIdentity = "zqeditor";
  modGlobal::HostMode.clear();
  modGlobal::CmdLineChecked = 0;
  modEncoder::RecentPaths.clear();
  modEncoder::RecentDates.clear();
  for (int n = 1; n <= 6; ++n) {
    plat::SettingsStore::Remove("lastOpenedProj", std::to_string(n));
    plat::SettingsStore::Remove("lastOpenedProj", std::to_string(n) + "dt");
  }
  plat::SettingsStore::Remove("tokens\\Brivanta", "project");
  plat::SettingsStore::Remove("tokens\\Brivanta", "touchtime");
  plat::SettingsStore::Remove("tokens\\PowerPoint", "recording");
  plat::SettingsStore::Remove("tokens\\PowerPoint", "touchtime");
}

}  // namespace editortest
