#include "shared/projects/recorder_startup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "appbase/common_text.h"
#include "appbase/project_helpers.h"
#include "appbase/tests/message_capture.h"
#include "core/format/media_exports.h"
#include "editor_fixture.h"
#include "plat/base/file_io.h"
#include "plat/base/ticks.h"
#include "plat/msg/msg.h"
#include "plat/xml/xml_document.h"
#include "shared/projects/frmNewProject.h"
#include "shared/projects/recent_documents.h"
#include "shared/projects/single_instance.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;
using namespace editortest;

namespace {

class RecorderStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    ui::EnsureApplication();
    ResetGlobals();
    modGlobal::AppIdentity.clear();
    modStartup::TryMessageHook = [this](plat::WindowId) { return hookFree_; };
    plat::SettingsStore::Write("configure", "defaultProjectPath", projects_.path());
  }
  void TearDown() override {
    modStartup::TryMessageHook = nullptr;
    modGlobal::SetCommandLine("");
    if (!modGlobal::ProjectFolder.empty()) fs::remove_all(modGlobal::ProjectFolder);
    ResetGlobals();
  }
  static std::string Token(const char* key) { return plat::SettingsStore::Read("tokens\\Brivanta", key, "(none)"); }

  bool hookFree_ = true;
  ProgramFolder program_;
  testsupport::TempDir projects_;
};

TEST_F(RecorderStartupTest, AnnouncesItselfAndResetsOnClosing) {
  frmNewProject f;
  f.Load();
  ASSERT_TRUE(f.IsLoaded());
  EXPECT_EQ(Token("project"), "initializing");
  EXPECT_TRUE(modGlobal::IsAppRunning("Brivanta"));
  EXPECT_TRUE(f.tmrTouch.Enabled());
  EXPECT_EQ(f.tmrTouch.Interval(), 20000);
  ASSERT_TRUE(f.Unload());
  EXPECT_EQ(Token("project"), "");
  EXPECT_EQ(Token("touchtime"), "0");
}

TEST_F(RecorderStartupTest, OnlyTheAnnouncingProcessResetsTheToken) {
  // Another recorder sits at its start screen; this editor's start screen
  // opens and closes.
  plat::SettingsStore::Write("tokens\\Brivanta", "project", "initializing");
  plat::SettingsStore::Write("tokens\\Brivanta", "touchtime", "123");
  modGlobal::AppIdentity = "zqeditor";
  frmNewProject f;
  f.Load();
  f.Unload();
  EXPECT_EQ(Token("project"), "initializing");
  EXPECT_EQ(Token("touchtime"), "123");
}

TEST_F(RecorderStartupTest, GuardsOfTheAddInAndTheHook) {
  struct Case {
    const char* name;
    std::string recording;
    int32_t heartbeatAge;  // ms; -1 none
    bool hookFree;
    bool starts;
  };
  const Case cases[] = {
      {"add-in records and is alive", "1", 1000, true, false},
      {"add-in records but its heartbeat is 60 s old", "1", 60000, true, true},
      {"add-in alive, not recording", "0", 1000, true, true},
      {"hot-key hook held elsewhere", "0", -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGlobals();
    modGlobal::AppIdentity.clear();
    plat::SettingsStore::Write("tokens\\PowerPoint", "recording", c.recording);
    if (c.heartbeatAge >= 0)
      plat::SettingsStore::Write("tokens\\PowerPoint", "touchtime",
                                 std::to_string(modGlobal::GetTickCount31() - c.heartbeatAge));
    hookFree_ = c.hookFree;
    MessageCapture msgs;
    frmNewProject f;
    f.Load();
    EXPECT_EQ(f.IsLoaded(), c.starts);
    EXPECT_EQ(msgs.shown.size(), c.starts ? 0u : 1u);
    EXPECT_EQ(Token("project"), c.starts ? "initializing" : "(none)");
    f.Unload();
  }
}

TEST_F(RecorderStartupTest, CommandLineTable) {
  struct Case {
    std::string commandLine;
    bool names;
    std::string media;
  };
  const Case cases[] = {
      {"\"/p q/a.qvm\"", true, "/p q/a.qvm"},
      {"-d /p/b.qvm", true, "/p/b.qvm"},
      {"-d", false, ""},
      {"/p/c.QVM", false, ""},
      {"/p/notes.txt", false, ""},
      {"", false, ""},
  };
  frmNewProject f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    modGlobal::CmdLineChecked = 0;
    modGlobal::MediaFile.clear();
    modGlobal::SetCommandLine(c.commandLine);
    EXPECT_EQ(modStartup::GetCommandLineProject(f), c.names);
    EXPECT_EQ(modGlobal::MediaFile, c.media);
    if (c.names) {
      EXPECT_EQ(modGlobal::MediaFolder, plat::FolderOf(c.media));
    }
    EXPECT_FALSE(modStartup::GetCommandLineProject(f)) << "examined once per run";
  }
}

TEST_F(RecorderStartupTest, CommandLineProjectOpensWithoutTheStartScreen) {
  const std::string path = projects_.File("from command line.qvm");
  modGlobal::SetCommandLine("\"" + path + "\"");
  MessageCapture msgs;
  frmNewProject f;
  f.Load();
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(modGlobal::MediaFile, path);
  EXPECT_EQ(IsEmptyProject(path.c_str()), 1) << "created empty";
  EXPECT_EQ(Token("project"), path);
}

// A recorder run in a process of its own: prints whether its start screen
// stayed loaded and the messages it showed.
TEST_CHILD(recorder_run) {
  // The parent's settings and runtime folders come with its environment.
  ui::EnsureApplication();
  modGlobal::AppIdentity.clear();
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + ("\"" + a + "\"");
  modGlobal::SetCommandLine(line);
  modStartup::TryMessageHook = [](plat::WindowId) { return true; };
  MessageCapture msgs;
  frmNewProject f;
  f.Load();
  std::cout << "loaded=" << f.IsLoaded() << "\n";
  for (auto& m : msgs.shown) std::cout << "msg=" << m.text << "\n";
  return 0;
}

TEST_F(RecorderStartupTest, SecondRecorderRefusesToStart) {
  ASSERT_FALSE(modShell::PrevInstance("Quorvel"));  // this process is the first recorder
  plat::SettingsStore::Write("tokens\\Brivanta", "project", "/kept.qvm");
  std::string out;
  ASSERT_EQ(testsupport::RunChild("recorder_run", {}, &out), 0);
  EXPECT_EQ(out, "loaded=0\nmsg=Can not start another Quorvel since there is another instance running.\n");
  EXPECT_EQ(Token("project"), "/kept.qvm") << "refused before any token is written";
}

TEST_F(RecorderStartupTest, RegpathWritesTheRecentDocumentsEntryAndEnds) {
  plat::SettingsStore::Write("tokens\\Brivanta", "project", "/kept.qvm");
  fs::remove(modShell::RecentDocumentsFile());
  const std::string path = projects_.File("Lecture 1 & more.qvm");
  for (int run = 0; run < 2; ++run) {
    std::string out;
    ASSERT_EQ(testsupport::RunChild("recorder_run", {"-regpath", path}, &out), 0);
    EXPECT_EQ(out, "loaded=0\n") << "no window, no message";
  }
  EXPECT_EQ(Token("project"), "/kept.qvm");

  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Load(modShell::RecentDocumentsFile()));
  pugi::xml_node root = doc.DocumentElement();
  EXPECT_STREQ(root.name(), "xbel");
  EXPECT_STREQ(root.attribute("version").value(), "1.0");
  std::vector<pugi::xml_node> marks;
  for (pugi::xml_node b : root.children("bookmark")) marks.push_back(b);
  ASSERT_EQ(marks.size(), 1u) << "the second run updates the entry";
  EXPECT_EQ(std::string(marks[0].attribute("href").value()), modShell::FileUri(path));
  EXPECT_NE(std::string(marks[0].attribute("href").value()).find("Lecture%201%20%26%20more.qvm"), std::string::npos);
  for (const char* a : {"added", "modified", "visited"}) EXPECT_STRNE(marks[0].attribute(a).value(), "") << a;
  pugi::xml_node app = marks[0].child("info").child("metadata").child("bookmark:applications").child(
      "bookmark:application");
  EXPECT_STREQ(app.attribute("name").value(), "Quorvel");
  EXPECT_EQ(app.attribute("count").as_int(), 2);
  EXPECT_STREQ(marks[0].child("info").child("metadata").attribute("owner").value(), "http://freedesktop.org");
}

TEST_F(RecorderStartupTest, RegpathWithoutAPathStartsNormally) {
  modGlobal::SetCommandLine("-regpath");
  frmNewProject f;
  f.Load();
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_EQ(Token("project"), "initializing");
  f.Unload();
}

TEST(RecentDocuments, AnUnreadableListIsLeftAlone) {
  PrivateUserFolders();
  fs::create_directories(plat::XdgDataHome());
  const std::string file = modShell::RecentDocumentsFile();
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("<xbel><bookmark", f);
    std::fclose(f);
  }
  EXPECT_FALSE(modShell::AddToRecentDocuments("/a.qvm", "Quorvel"));
  std::string back;
  ASSERT_TRUE(plat::ReadWholeFile(file, back));
  EXPECT_EQ(back, "<xbel><bookmark");
  fs::remove(file);
}

// Finds the window titled args[0] and sends it a text; prints the answer.
TEST_CHILD(published_window_sender) {
  plat::WindowId w = 0;
  for (const uint64_t end = plat::GetTickCount64() + 5000; !w && plat::GetTickCount64() < end; plat::Sleep(10))
    w = plat::FindWindow("", args.at(0));
  if (!w) return 2;
  std::string text = "slide title";
  plat::COPYDATASTRUCT cds;
  cds.dwData = 1;
  cds.cbData = static_cast<uint32_t>(text.size());
  cds.lpData = text.data();
  intptr_t r = 0;
  if (!plat::SendMessageTimeout(w, plat::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cds), 5000, &r)) return 3;
  std::cout << "result=" << r << std::endl;
  return 0;
}

// The instance lock makes the runtime folder that the message library puts
// its sockets in: the recorder's published window must still work after it.
TEST_F(RecorderStartupTest, WindowPublishedAfterTheInstanceLockIsReachable) {
  testsupport::TempDir run;
  const std::string savedRun = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  ::setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
  ASSERT_FALSE(modShell::PrevInstance("zqeditor"));
  struct stat st {};
  ASSERT_EQ(::lstat(run.File("Brivanta5").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string received;
  plat::WindowId bar = plat::CreateWindow("BrivantaBar", "BrivantaWin",
                                          [&](plat::WindowId, uint32_t msg, uintptr_t, intptr_t lp) -> intptr_t {
                                            if (msg != plat::WM_COPYDATA) return 0;
                                            auto* cds = reinterpret_cast<const plat::COPYDATASTRUCT*>(lp);
                                            received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
                                            return 4321;
                                          });
  EXPECT_TRUE(plat::PublishWindow(bar));
  testsupport::Child child;
  ASSERT_TRUE(child.Start("published_window_sender", {"BrivantaWin"}));
  plat::Msg m;
  for (const uint64_t end = plat::GetTickCount64() + 8000; received.empty() && plat::GetTickCount64() < end;)
    if (plat::GetMessage(&m, 20)) plat::DispatchMessage(m);
  std::string out;
  EXPECT_EQ(child.Wait(&out), 0);
  EXPECT_EQ(out, "result=4321\n");
  EXPECT_EQ(received, "slide title");
  plat::DestroyWindow(bar);
  ::setenv("XDG_RUNTIME_DIR", savedRun.c_str(), 1);
}

}  // namespace
