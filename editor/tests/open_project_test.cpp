#include "shared/projects/open_project.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "appbase/project_file.h"
#include "appbase/project_lock.h"
#include "appbase/project_media.h"
#include "appbase/tests/message_capture.h"
#include "core/engine/tests/leftover_fixtures.h"
#include "core/format/media_exports.h"
#include "core/format/media_format.h"
#include "editor_fixture.h"
#include "media_builder.h"
#include "shared/projects/project_folders.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;
using namespace editortest;

namespace {

class OpenProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    ui::EnsureApplication();
    ResetGlobals();
    modGlobal::ProjectFolder = modGlobal::NewWorkingFolder();
    ASSERT_FALSE(modGlobal::ProjectFolder.empty());
    modGlobal::MediaFile = media_.File("lecture.qvm");
    modGlobal::MediaFolder = media_.path();
  }
  void TearDown() override {
    fs::remove_all(modGlobal::ProjectFolder);
    ResetGlobals();
  }
  // A recording carrying project data.
  void WriteProject(const std::string& zqp, uint16_t formatVersion = 0x0800) {
    zqtest::RecordingLayout plan;
    plan.msPerKeyFrame = 1024;
    zqtest::MediaBuilder b = zqtest::Recording(plan);
    b.Extend(zqp, "GIF89a-own-cursor", "GIF89a-own-photo");
    b.header().version = formatVersion;
    ASSERT_TRUE(b.WriteTo(modGlobal::MediaFile));
  }
  std::string Working(const std::string& name) { return plat::PathJoin(modGlobal::ProjectFolder, name); }

  ProgramFolder program_;
  testsupport::TempDir media_;
};

TEST_F(OpenProjectTest, ProjectVersionsByTheirFirstCharacter) {
  struct Case {
    std::string version;
    bool opens;
    std::string message;
  };
  const Case cases[] = {
      {"8.0.1", true, ""},
      // Pass the version check; the project loader itself takes only edition 8.
      {"6.5", false, ""},
      {"10.0", false, ""},
      {"9.0", false, "Incompatible project version! Please upgrade your Quorvel!"},
      {"", false, "Unrecognized project version!"},
      {"v8", false, "Unrecognized project version!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    WriteProject(Zqp(c.version));
    MessageCapture msgs;
    EXPECT_EQ(modInit::OpenProject(false), c.opens);
    if (c.message.empty()) {
      EXPECT_TRUE(msgs.shown.empty());
    } else {
      ASSERT_EQ(msgs.shown.size(), 1u);
      EXPECT_EQ(msgs.shown[0].text, c.message);
    }
  }
}

TEST_F(OpenProjectTest, MediaFormatVersions) {
  struct Case {
    uint16_t version;
    bool accepted;
    std::string shown;
  };
  const Case cases[] = {{0x0800, true, ""},       {0x0801, false, "8.1"}, {0x0900, false, "9.0"},
                        {0x08C0, false, "8.192"}, {0x7FFF, true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    WriteProject(Zqp("8.0"), c.version);
    MessageCapture msgs;
    EXPECT_EQ(IsZqFmtCompatible(modGlobal::MediaFile), c.accepted);
    if (!c.accepted) {
      ASSERT_EQ(msgs.shown.size(), 1u);
      EXPECT_EQ(msgs.shown[0].text,
                "Incompatible file format version (" + c.shown + ")! Please upgrade your Quorvel.");
    }
  }
}

TEST_F(OpenProjectTest, UnpacksTheProjectAndLaysInTheTemplate) {
  WriteProject(Zqp("8.0", Item("Intro", "0") + Item("Part two", "1024"), "00:03.072"));
  MessageCapture msgs;
  ASSERT_TRUE(modInit::OpenProject(false));
  EXPECT_TRUE(msgs.shown.empty());
  CProjectFile& p = modGlobal::CurrentProject();
  ASSERT_EQ(p.IndexItem.size(), 2u);
  EXPECT_EQ(p.IndexItem[1].title, "Part two");
  EXPECT_EQ(modGlobal::IndexCounter, 2);
  EXPECT_TRUE(Exists(Working("index.html")));
  EXPECT_TRUE(Exists(Working("player.js")));
  testsupport::TempDir read;
  EXPECT_EQ(zqtest::ReadFileBytes(Working("icons/cursor.gif")), "GIF89a-own-cursor") << "the project's own cursor";
  EXPECT_EQ(zqtest::ReadFileBytes(Working("photo.gif")), "GIF89a-own-photo") << "not the template's photo";
  EXPECT_FALSE(Exists(Working("cursor.gif")));
}

TEST_F(OpenProjectTest, RefusesWhatCannotBeOpened) {
  MessageCapture msgs;
  zqtest::WriteFileBytes(modGlobal::MediaFile, "not a media file at all");
  EXPECT_FALSE(modInit::OpenProject(false));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Verify project error!");

  // A media folder nothing can be written to (below a file: also for root).
  WriteProject(Zqp("8.0"));
  program_.dir().Write("res.xml", R"(<?xml version="1.0" encoding="UTF-8"?><texts>
    <section name="frmNewProject"><t name="msgReadOnly">Read-only folder</t></section></texts>)");
  modLanguage::ResetLanguageFile();
  const std::string mediaFolder = modGlobal::MediaFolder;
  modGlobal::MediaFolder = media_.Write("plain file", "x");
  msgs.shown.clear();
  EXPECT_FALSE(modInit::OpenProject(false));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Read-only folder");
  modGlobal::MediaFolder = mediaFolder;
  EXPECT_TRUE(modGlobal::IsFolderWritable(media_.path()));
  EXPECT_EQ(std::distance(fs::directory_iterator(media_.path()), fs::directory_iterator()), 2)
      << "the write probe leaves nothing behind";
}

TEST_F(OpenProjectTest, LockedMediaRunsTheUnlockProgram) {
  WriteProject(Zqp("8.0"));
  ASSERT_EQ(ECT(modGlobal::MediaFile.c_str(), "secret", zq::kDefaultLockCallerToken), 1);
  // The unlock program of the program folder: here one that leaves it locked.
  program_.dir().Write("zqECT", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/ran\"\n");
  ::chmod(program_.dir().File("zqECT").c_str(), 0755);
  MessageCapture msgs;
  EXPECT_FALSE(modInit::OpenProject(false));
  EXPECT_TRUE(msgs.shown.empty()) << "left locked: no message";
  EXPECT_EQ(program_.dir().Read("ran"), modGlobal::MediaFile + "\n");
}

// The real unlock program, password on its standard input.
int RunUnlock(const std::string& target, const std::string& input) {
  int in[2];
  if (::pipe(in) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::close(in[1]);
    const std::string exe = std::string(BRV_BIN_DIR) + "/zqECT";
    ::execl(exe.c_str(), exe.c_str(), "--stdin", target.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(in[0]);
  (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(OpenProjectTest, UnlockProgramTakesOnlyTheRightPassword) {
  WriteProject(Zqp("8.0"));
  ASSERT_EQ(ECT(modGlobal::MediaFile.c_str(), "secret", zq::kDefaultLockCallerToken), 1);
  EXPECT_EQ(RunUnlock(modGlobal::MediaFile, "wrong\n"), 1);
  EXPECT_EQ(GetECTState(modGlobal::MediaFile.c_str()), 1);
  EXPECT_EQ(RunUnlock(modGlobal::MediaFile, "secret\n"), 0);
  EXPECT_EQ(GetECTState(modGlobal::MediaFile.c_str()), 0);
  // A project folder names its media.zq.
  const std::string folder = media_.File("old.zqp");
  fs::create_directory(folder);
  fs::copy_file(modGlobal::MediaFile, folder + "/media.zq");
  ASSERT_EQ(ECT((folder + "/media.zq").c_str(), "pw", zq::kDefaultLockCallerToken), 1);
  EXPECT_EQ(RunUnlock(folder, "pw\n"), 0);
  EXPECT_EQ(GetECTState((folder + "/media.zq").c_str()), 0);
  EXPECT_EQ(RunUnlock(media_.File("missing.zq"), "pw\n"), 2);
}

// A program that opened the project and keeps it open until it is ended.
TEST_CHILD(project_holder) {
  ui::SetProgramTitle("Holding Program");
  if (modProjectLock::Take(args.at(0))) return 2;
  for (int i = 0; i < 600; ++i) ::usleep(100000);
  return 0;
}

// A program that this one started on its own project, as the recorder bar
// starts an editor: 0 when it may open the project.
TEST_CHILD(project_guest) { return modProjectLock::Take(args.at(0)) ? 1 : 0; }

std::string LockText(const std::string& media) { return zqtest::ReadFileBytes(modProjectLock::LockFileOf(media)); }

TEST_F(OpenProjectTest, AProjectOpenInAnotherProgramIsLeftToIt) {
  WriteProject(Zqp("8.0", Item("Intro", "0"), "00:03.072"));
  const std::string before = zqtest::ReadFileBytes(modGlobal::MediaFile);
  testsupport::Child holder;
  ASSERT_TRUE(holder.Start("project_holder", {modGlobal::MediaFile}));
  const std::string named = std::to_string(holder.pid()) + "\n";
  for (int i = 0; i < 500 && LockText(modGlobal::MediaFile).rfind(named, 0) != 0; ++i) ::usleep(10000);
  ASSERT_EQ(LockText(modGlobal::MediaFile), named + "Holding Program\n");
  {
    // By another name of the same file too.
    const std::string relative = fs::relative(modGlobal::MediaFile, fs::current_path()).string();
    for (const std::string& name : {modGlobal::MediaFile, media_.path() + "/./lecture.qvm", relative}) {
      SCOPED_TRACE(name);
      modGlobal::MediaFile = name;
      MessageCapture msgs;
      EXPECT_FALSE(modInit::OpenProject(false));
      ASSERT_EQ(msgs.shown.size(), 1u);
      EXPECT_NE(msgs.shown[0].text.find("Holding Program (process " + std::to_string(holder.pid()) + ")"),
                std::string::npos)
          << msgs.shown[0].text;
    }
    modGlobal::MediaFile = media_.File("lecture.qvm");
  }
  EXPECT_EQ(zqtest::ReadFileBytes(modGlobal::MediaFile), before) << "nothing written into the held project";
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(modGlobal::ProjectFolder) || fs::is_empty(modGlobal::ProjectFolder, ec))
      << "nothing unpacked";

  // Its holder gone, the project opens, and this program holds it now.
  ::kill(holder.pid(), SIGKILL);
  holder.Wait();
  {
    MessageCapture msgs;
    ASSERT_TRUE(modInit::OpenProject(false));
    EXPECT_TRUE(msgs.shown.empty());
  }
  EXPECT_EQ(LockText(modGlobal::MediaFile).rfind(std::to_string(::getpid()) + "\n", 0), 0u);
  // A program started by the holder works on it while the holder waits.
  EXPECT_EQ(testsupport::RunChild("project_guest", {modGlobal::MediaFile}), 0);
  // Reopened by its holder, as the bar does after the editor.
  MessageCapture msgs;
  EXPECT_TRUE(modInit::OpenProject(false));
  EXPECT_TRUE(msgs.shown.empty());
  // Closed, another program may take it.
  modProjectLock::Release();
  testsupport::Child next;
  ASSERT_TRUE(next.Start("project_holder", {modGlobal::MediaFile}));
  const std::string nextNamed = std::to_string(next.pid()) + "\n";
  for (int i = 0; i < 500 && LockText(modGlobal::MediaFile).rfind(nextNamed, 0) != 0; ++i) ::usleep(10000);
  EXPECT_EQ(LockText(modGlobal::MediaFile), nextNamed + "Holding Program\n");
  ::kill(next.pid(), SIGKILL);
}

// A recorder killed by SIGKILL: finished media, the marker with the
// recording's project, and an unfinished piece in "._tmp".
TEST_CHILD(killed_recorder) {
  const std::string media = args.at(0);
  enginetest::RecordFinished(media, 2048);
  fs::create_directories(media + "._tmp");
  zqtest::WriteFileBytes(modInit::RecordingMarkerFile(media),
                         Zqp("8.0", Item("Intro", "0") + Item("Marked while recording", "0")));
  enginetest::RecordKilled(media, 1536);
  ::kill(::getpid(), SIGKILL);
  return 0;
}

TEST_F(OpenProjectTest, RecordingKilledMidwayOpensWithItsPiecesAndIndex) {
  testsupport::Child child;
  ASSERT_TRUE(child.Start("killed_recorder", {modGlobal::MediaFile}));
  child.Wait();
  ASSERT_TRUE(Exists(modInit::RecordingMarkerFile(modGlobal::MediaFile)));
  ASSERT_TRUE(Exists(modGlobal::MediaFile + "._tmp/TMP0001.zq"));
  const int32_t finishedLength = GetLength(modGlobal::MediaFile.c_str());

  MessageCapture msgs({ui::vbYes, ui::vbYes, ui::vbYes});
  ASSERT_TRUE(modInit::OpenProject(false));
  EXPECT_EQ(verifyWholeZqFile(modGlobal::MediaFile.c_str()), 1);
  EXPECT_GT(GetLength(modGlobal::MediaFile.c_str()), finishedLength) << "the killed piece is in the media";
  const CProjectFile& p = modGlobal::CurrentProject();
  ASSERT_GE(p.IndexItem.size(), 1u);
  bool marked = false;
  for (const CIndexItem& i : p.IndexItem) marked |= i.title == "Marked while recording" || i.title == "Intro";
  EXPECT_TRUE(marked) << "the index of the marker's project";
  EXPECT_FALSE(Exists(modInit::RecordingMarkerFile(modGlobal::MediaFile)));
  EXPECT_FALSE(Exists(modGlobal::MediaFile + "._tmp"));
  // Reopened: an ordinary project now, with the embedded project data.
  fs::remove_all(modGlobal::ProjectFolder);
  ASSERT_TRUE(modInit::OpenProject(false));
}

TEST_F(OpenProjectTest, FailedRecoveryKeepsTheMarker) {
  fs::create_directories(modGlobal::MediaFile + "._tmp");
  zqtest::WriteFileBytes(modInit::RecordingMarkerFile(modGlobal::MediaFile), Zqp("8.0"));
  zqtest::WriteFileBytes(modGlobal::MediaFile, std::string(300, 'x'));
  MessageCapture msgs;
  EXPECT_FALSE(modInit::OpenProject(false));
  EXPECT_TRUE(Exists(modInit::RecordingMarkerFile(modGlobal::MediaFile))) << "tried again next time";
}

// Every file below root, by its path, without the working folder.
std::vector<std::string> FilesBelow(const std::string& root, const std::string& except) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().string() == except) {
      it.disable_recursion_pending();
      continue;
    }
    out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Hostile projects, made as a recording with its project embedded by the
// core library: the names in them stay inside the working folder.
class HostileProjectTest : public OpenProjectTest {
 protected:
  void SetUp() override {
    OpenProjectTest::SetUp();
    // A working folder two levels down, so that "../../x" lands in "a/x".
    fs::remove_all(modGlobal::ProjectFolder);
    modGlobal::ProjectFolder = media_.File("a/b/work");
    fs::create_directories(modGlobal::ProjectFolder);
    fs::create_directories(media_.File("a/x"));
  }
  void WriteHostile(const std::string& photoName, const std::string& templateName = "default") {
    std::string zqp = Zqp("8.0", Item("Intro", "0"), "00:00.384");
    zqp.replace(zqp.find(">photo.gif<"), 11, ">" + photoName + "<");
    zqp.replace(zqp.find(">default<"), 9, ">" + templateName + "<");
    ASSERT_TRUE(zqtest::Recording({}).WriteTo(modGlobal::MediaFile));
    const std::string zqpFile = media_.Write("in.zqp", zqp), cursor = media_.Write("in.gif", "GIF89a-own-cursor"),
                      photo = media_.Write("in.jpg", "embedded photo bytes");
    ASSERT_EQ(SetExtendDataInProject(modGlobal::MediaFile.c_str(), zqpFile.c_str(), cursor.c_str(), photo.c_str(),
                                     nullptr),
              0);
    for (const std::string& f : {zqpFile, cursor, photo}) fs::remove(f);
  }
  std::string EmbeddedPhoto() {
    const std::string out = media_.File("out");
    fs::create_directories(out);
    fs::remove(out + "/photo");
    EXPECT_EQ(GetExtendDataFromProject(modGlobal::MediaFile.c_str(), (out + "/zqp").c_str(),
                                       (out + "/cursor").c_str(), (out + "/photo").c_str(), nullptr),
              0);
    return Exists(out + "/photo") ? zqtest::ReadFileBytes(out + "/photo") : "";
  }
};

TEST_F(HostileProjectTest, PhotoNameLeadingOutWritesNothingOutside) {
  for (const std::string& name : std::vector<std::string>{"../../x/.bash_aliases", "..\\..\\x\\.bash_aliases",
                                                         media_.File("a/x/.bash_aliases"), "sub/photo.gif"}) {
    SCOPED_TRACE(name);
    fs::remove_all(modGlobal::ProjectFolder);
    fs::create_directories(modGlobal::ProjectFolder);
    WriteHostile(name);
    const auto before = FilesBelow(media_.path(), modGlobal::ProjectFolder);
    MessageCapture msgs;
    ASSERT_TRUE(modInit::OpenProject(false)) << "a refused name is a missing photo; the opening goes on";
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_FALSE(Exists(media_.File("a/x/.bash_aliases")));
    EXPECT_EQ(FilesBelow(media_.path(), modGlobal::ProjectFolder), before);
    EXPECT_EQ(modGlobal::CurrentProject().IndexItem.size(), 1u);
    EXPECT_TRUE(Exists(Working("index.html")));
  }
}

TEST_F(HostileProjectTest, PhotoNameOfAnOutsideFileEmbedsNothingFromIt) {
  const std::string secret = media_.Write("a/x/secret.txt", "the user's own file");
  for (const std::string& name : std::vector<std::string>{"../../x/secret.txt", secret}) {
    SCOPED_TRACE(name);
    fs::remove_all(modGlobal::ProjectFolder);
    fs::create_directories(modGlobal::ProjectFolder);
    WriteHostile(name);
    MessageCapture msgs;
    ASSERT_TRUE(modInit::OpenProject(false));
    ASSERT_TRUE(modGlobal::SaveProject());
    EXPECT_EQ(EmbeddedPhoto().find("the user's own file"), std::string::npos);
    EXPECT_EQ(zqtest::ReadFileBytes(secret), "the user's own file") << "left where it was";
  }
}

TEST_F(HostileProjectTest, TemplateNameLeadingOutCopiesNothing) {
  media_.Write("a/x/private/diary.txt", "private");
  media_.Write("a/x/private/index.html", "<html>not ours</html>");
  const std::string templates = program_.dir().File("template");
  const std::string up = fs::relative(media_.File("a/x/private"), templates).string();
  ASSERT_EQ(up.compare(0, 3, "../"), 0);
  for (const std::string& name : {up, media_.File("a/x/private"), std::string("default/../../../") + up}) {
    SCOPED_TRACE(name);
    fs::remove_all(modGlobal::ProjectFolder);
    fs::create_directories(modGlobal::ProjectFolder);
    WriteHostile("photo.gif", name);
    MessageCapture msgs;
    ASSERT_TRUE(modInit::OpenProject(false));
    EXPECT_FALSE(Exists(Working("diary.txt")));
    EXPECT_EQ(zqtest::ReadFileBytes(Working("index.html")), "<html></html>") << "the default template";
    EXPECT_EQ(modGlobal::CurrentProject().template_, "default");
    EXPECT_EQ(zqtest::ReadFileBytes(Working("photo.gif")), "embedded photo bytes") << "a good name still works";
  }
}

}  // namespace
