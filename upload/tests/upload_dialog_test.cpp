// The content-server upload dialog against the tests' content server on
// 127.0.0.1: the login with the digest, the folder choice, the upload of the
// media file byte for byte, the ids kept in the project, the link, and the
// endings: wrong password, a server that stops, a cancel, bad content ids,
// TLS; and no password in the clear anywhere under the user's folders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>

#include <atomic>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/bindings/morlet_library.h"
#include "appbase/encoded_settings.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/media_zq.h"
#include "appbase/msg_box.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "content_site.h"
#include "dialog_fixture.h"
#include "media_builder.h"
#include "plat/base/file_io.h"
#include "plat/base/install_files.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/base/working_folders.h"
#include "plat/proc/process.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "temp_dir.h"
#include "upload/frmUpload.h"
#include "upload/server_address.h"
#include "upload/text_digest.h"
#include "uploadctl/norv_iface.h"

namespace {

namespace fs = std::filesystem;

using uploadtest::PumpUntil;
using uploadtest::ReadAll;

class UploadDialog : public uploadtest::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    upload::bServerLoggedIn = false;
    site.SetFolders("<f><id>12</id><pid>0</pid><name>Lectures</name><uploadable>0</uploadable></f>"
                    "<f><id>13</id><pid>12</pid><name>Week 1</name><uploadable>1</uploadable></f>"
                    "<f><id>14</id><pid>12</pid><name>Week 2</name><uploadable>1</uploadable></f>");
    std::string zqp = MakeProject("Optics");
    const std::string zqpPath = project.File("project.zqp");
    modGlobal::MediaFile.clear();
    // The project as the recorder leaves it: an index entry at the start.
    modGlobal::CurrentProject().Author = "Ada";
    modGlobal::CurrentProject().AddIndex("Intro", "0", "", "", "", "", false, -1);
    ASSERT_TRUE(modGlobal::CurrentProject().Save(""));
    ASSERT_TRUE(plat::ReadWholeFile(zqpPath, zqp));
    // A recording large enough for several blocks, the project inside.
    zqtest::RecordingLayout shape;
    shape.keyFrames = 8;
    zqtest::MediaBuilder b = zqtest::Recording(shape);
    std::string photo = "GIF89a";
    for (uint32_t x = 7; photo.size() < 1300000; x = x * 1103515245u + 12345u) photo += static_cast<char>('a' + (x >> 16) % 26);
    b.Extend(zqp, "GIF89a-cursor", photo, std::string("points"));
    media = plat::PathJoin(project.path(), "lecture.zq");
    ASSERT_TRUE(b.WriteTo(media));
    ASSERT_EQ(bindings::CoreLib().verifyWholeZqFile(media.c_str()), 1);
    ASSERT_GT(ReadAll(media).size(), 1200000u);
    modGlobal::CurrentProject().set_duration(bindings::CoreLib().GetLength(media.c_str()));
    modGlobal::MediaFile = media;
    modGlobal::MediaFolder = project.path();
    messages.clear();
  }
  bool Start(bool tls = false) {
    if (!tls) return site.Start();
    if (!certs.Make(config.path(), "site")) return false;
    plat::SettingsStore::Write(uploadctl::kUploadSection, uploadctl::kCaFileKey, certs.caFile);
    return site.Start(certs.certFile, certs.keyFile);
  }

  // Shows the dialog and logs in with the given password.
  void LogIn(frmUpload& f, const std::string& server, const std::string& password) {
    f.Show(false);
    ASSERT_TRUE(PumpUntil([&] { return f.IsLoaded(); }));
    plat::Sleep(150);
    ui::DoEvents();
    f.txtServerIP.SetText(server);
    f.txtAccount.SetText("teacher");
    f.txtPassword.SetText(password);
    f.chkRemUser.SetValue(1);
    f.cmdLogIn.click();
    ASSERT_TRUE(PumpUntil([&] { return f.cmdLogIn.isEnabled(); }));
  }

  void UploadAndWait(frmUpload& f) {
    f.chkPreOptimize.SetValue(0);
    ASSERT_TRUE(f.cmdStartUpload.isEnabled());
    f.cmdStartUpload.click();
    ASSERT_TRUE(PumpUntil([&] { return !f.IsLoaded(); }, 120000)) << Messages() << " status: " << f.lStatus.Caption();
  }

  // Every file under the user's folders, and the settings database, free
  // of the password in the clear.
  void ExpectNoClearPassword(const std::string& password) {
    for (const auto& e : fs::recursive_directory_iterator(config.path())) {
      if (!e.is_regular_file()) continue;
      EXPECT_EQ(ReadAll(e.path().string()).find(password), std::string::npos) << e.path();
    }
  }

  norvsite::ContentSite site;
  norvtest::TestCertificates certs;
};

TEST_F(UploadDialog, LogsInWithDigestUploadsTheMediaAndKeepsTheIds) {
  ASSERT_TRUE(Start());
  const std::string before = ReadAll(media);
  frmUpload f(appbase::ProjectSession::Program());
  LogIn(f, site.Host(), "  s3cret ");
  EXPECT_EQ(f.cmdLogIn.Caption(), "Refresh") << Messages();
  // Only the uploadable folders remain; the first is chosen.
  EXPECT_EQ(f.GetSelFolderID(), "13");
  EXPECT_EQ(f.lFolderPath.text().toStdString(), "Lectures/Week 1");
  f.TreeView1.OnNodeClick("id=12");  // a folder that only holds others
  EXPECT_EQ(f.GetSelFolderID(), "13");
  f.TreeView1.OnNodeClick("id=14");
  EXPECT_EQ(f.GetSelFolderID(), "14");

  UploadAndWait(f);
  EXPECT_FALSE(site.SawPlainPassword());
  const auto requests = site.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().form.at("password"), modEncrypt::PasswordDigest("s3cret"));
  ASSERT_EQ(site.Uploads().size(), 1u) << Messages();
  EXPECT_TRUE(site.Uploads()[0] == before) << "the server holds other bytes than the media file";
  bool sawVersion = false;
  for (const auto& r : requests)
    if (r.path == "/norv/getVersion/") {
      sawVersion = true;
      EXPECT_EQ(r.form.at("folderID"), "14");
      EXPECT_EQ(r.form.at("contentID"), "-1");  // never uploaded before
    }
  EXPECT_TRUE(sawVersion);

  // The ids are in the project on disk; the link was offered.
  CProjectFile reread;
  ASSERT_TRUE(reread.Load(plat::PathJoin(project.path(), "project.zqp")));
  EXPECT_EQ(reread.NorvServerUrl, site.Host());
  EXPECT_EQ(reread.NorvServerFolderID, "14");
  EXPECT_EQ(reread.NorvServerContentID, "100");
  ASSERT_EQ(links.size(), 1u) << Messages();
  EXPECT_EQ(links[0], "http://127.0.0.1/course/100");
  EXPECT_FALSE(plat::IsFile(plat::PathJoin(project.path(), "norvfile.zip")));
  ExpectNoClearPassword("s3cret");
  EXPECT_EQ(modEncoder::GetEncodedSetting("configure", "password", ""), "  s3cret ");
}

TEST_F(UploadDialog, ReCompressionFirstThenTheVerifiedMediaGoesUp) {
  ASSERT_TRUE(Start());
  frmUpload f(appbase::ProjectSession::Program());
  LogIn(f, site.Host(), "s3cret");
  QDir().mkpath(BRV_SCREENSHOT_DIR);
  EXPECT_TRUE(f.grab().save(QString(BRV_SCREENSHOT_DIR) + "/frmUpload.png"));
  ASSERT_TRUE(f.chkPreOptimize.isEnabled());
  f.chkPreOptimize.SetValue(1);
  // A picture of the dialog while the job runs, progress frame in view.
  bool jobShot = false;
  QTimer shot;
  QObject::connect(&shot, &QTimer::timeout, [&] {
    if (!jobShot && f.Uploading() && f.frameUpload.visibleRegion().boundingRect().height() == f.frameUpload.height())
      jobShot = f.grab().save(QString(BRV_SCREENSHOT_DIR) + "/frmUpload_job.png");
  });
  shot.start(5);
  f.cmdStartUpload.click();
  ASSERT_TRUE(PumpUntil([&] { return !f.IsLoaded(); }, 120000)) << Messages();
  EXPECT_TRUE(jobShot);
  ASSERT_EQ(site.Uploads().size(), 1u) << Messages();
  // What went up is a whole media file, and the one now in the project
  // folder apart from the ids embedded after the upload.
  const std::string sent = project.Write("sent.zq", site.Uploads()[0]);
  EXPECT_EQ(bindings::CoreLib().verifyWholeZqFile(sent.c_str()), 1);
  EXPECT_FALSE(plat::IsFile(media + ".o"));
  EXPECT_FALSE(plat::IsFile(media + ".o.o"));
  EXPECT_FALSE(plat::IsFile(plat::PathJoin(project.path(), "norvfile.zip")));
  EXPECT_EQ(plat::SettingsStore::Read("configure", "chkPreOptimize", ""), "1");
}

// The re-compression makes a copy that passes its check, so that only the
// storing of the project into it can fail.
int32_t CopyAsJob(const char*, const char* target) { return plat::WriteFileAtomic(target, "compressed copy") ? 1 : 0; }
bool IsCopy(const char* path) {
  const std::string m = path;
  return m.size() > 4 && m.compare(m.size() - 4, 4, ".o.o") == 0;
}
decltype(bindings::CoreLibrary::verifyWholeZqFile) gRealVerify = nullptr;
int32_t CopyVerifies(const char* path) { return IsCopy(path) ? 1 : gRealVerify(path); }
int32_t JobEnded() { return -1; }
int32_t NothingToStop() { return 1; }
int32_t NotCompressed(const char*) { return 0; }

decltype(bindings::CoreLibrary::SetExtendDataInProject) gRealSetExtend = nullptr;
int32_t RefuseProjectInCopy(const char* media, const char* project, const char* cursor, const char* photo,
                            const char* points) {
  if (IsCopy(media)) return 1;
  return gRealSetExtend(media, project, cursor, photo, points);
}

// A copy that cannot take the project back is not used: it would lose the
// project once it replaced the recording.
TEST_F(UploadDialog, ACopyThatCannotHoldTheProjectStaysOutAndTheRecordingGoesUpAsItWas) {
  ASSERT_TRUE(Start());
  bindings::ConvertLibrary convert;
  convert.GetOptimizeLevel = NotCompressed;
  convert.Optimize = convert.XvidStart = CopyAsJob;
  convert.OptimizedFrameTime = convert.XvidTime = JobEnded;
  convert.StopOptimize = convert.XvidStop = NothingToStop;
  bindings::OverrideConvertLib(&convert);
  bindings::CoreLibrary core = bindings::CoreLib();
  gRealSetExtend = core.SetExtendDataInProject;
  core.SetExtendDataInProject = RefuseProjectInCopy;
  gRealVerify = core.verifyWholeZqFile;
  core.verifyWholeZqFile = CopyVerifies;
  bindings::OverrideCoreLib(&core);
  const std::string before = ReadAll(media);
  {
    frmUpload f(appbase::ProjectSession::Program());
    LogIn(f, site.Host(), "s3cret");
    f.chkPreOptimize.SetValue(1);
    f.cmdStartUpload.click();
    ASSERT_TRUE(PumpUntil([&] { return !f.IsLoaded(); }, 120000)) << Messages();
  }
  bindings::OverrideCoreLib(nullptr);
  bindings::OverrideConvertLib(nullptr);
  ASSERT_EQ(site.Uploads().size(), 1u) << Messages();
  EXPECT_TRUE(site.Uploads()[0] == before) << "the recording went up as it was";
  EXPECT_FALSE(plat::IsFile(media + ".o"));
  EXPECT_FALSE(plat::IsFile(media + ".o.o"));
  EXPECT_EQ(bindings::CoreLib().verifyWholeZqFile(media.c_str()), 1);
}

TEST_F(UploadDialog, SecondUploadAsksToOverwriteAndNoSendsNewContent) {
  ASSERT_TRUE(Start());
  site.SetVersionExtra("<overwrite>1</overwrite>");
  modGlobal::CurrentProject().NorvServerUrl = site.Host();
  modGlobal::CurrentProject().NorvServerFolderID = "13";
  modGlobal::CurrentProject().NorvServerContentID = "55";
  answer = ui::vbNo;
  frmUpload f(appbase::ProjectSession::Program());
  LogIn(f, site.Host(), "s3cret");
  UploadAndWait(f);
  std::string versionCid, blockCid;
  for (const auto& r : site.Requests()) {
    if (r.path == "/norv/getVersion/") versionCid = r.form.at("contentID");
    if (r.path == "/norv/putFile/") blockCid = r.form.at("contentID");
  }
  EXPECT_EQ(versionCid, "55");  // same server and folder: the stored id is asked about
  EXPECT_EQ(blockCid, "0");     // "No": sent as new content
  EXPECT_EQ(site.Uploads().size(), 1u);
}

TEST_F(UploadDialog, WrongPasswordIsRefusedAndNeverRetriedInTheClear) {
  ASSERT_TRUE(Start());
  for (bool digest : {true, false}) {
    site.SetAccount({"teacher", "s3cret", digest});
    messages.clear();
    frmUpload f(appbase::ProjectSession::Program());
    LogIn(f, site.Host(), "wrong");
    EXPECT_EQ(f.cmdLogIn.Caption(), "Log In");
    EXPECT_FALSE(f.cmdStartUpload.isEnabled());
    ASSERT_EQ(messages.size(), 1u) << Messages();
    EXPECT_EQ(messages[0], modLanguage::GetLangText("frmUpload", "msg_1102", "none"));
    f.Unload();
  }
  // A server that asks for the plain password never gets it.
  int folderQueries = 0;
  for (const auto& r : site.Requests()) {
    ++folderQueries;
    EXPECT_EQ(r.form.at("password"), modEncrypt::PasswordDigest("wrong"));
  }
  EXPECT_EQ(folderQueries, 2);
}

TEST_F(UploadDialog, EndingsOfTheTransferKeepTheProjectAsItWas) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool dialogStays;
  } cases[] = {
      {"content id 0", [&] { site.SetContentId("0"); }, false},
      {"content id abc", [&] { site.SetContentId("abc"); }, true},
      {"server stops", [&] { site.StopAfterBlocks(1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    messages.clear();
    const std::string idBefore = modGlobal::CurrentProject().NorvServerContentID;
    frmUpload f(appbase::ProjectSession::Program());
    LogIn(f, site.Host(), "s3cret");
    f.chkPreOptimize.SetValue(0);
    f.cmdStartUpload.click();
    if (c.dialogStays) {
      ASSERT_TRUE(PumpUntil([&] { return !f.Uploading(); }));
      EXPECT_TRUE(f.IsLoaded());
      EXPECT_TRUE(f.cmdStartUpload.isEnabled());
      f.Unload();
    } else {
      ASSERT_TRUE(PumpUntil([&] { return !f.IsLoaded(); }));
    }
    EXPECT_FALSE(messages.empty());
    EXPECT_TRUE(links.empty());
    CProjectFile reread;
    ASSERT_TRUE(reread.Load(plat::PathJoin(project.path(), "project.zqp")));
    EXPECT_EQ(reread.NorvServerContentID, idBefore);
    EXPECT_FALSE(plat::IsFile(plat::PathJoin(project.path(), "norvfile.zip")));
    site.SetContentId("");
    site.StopAfterBlocks(0);
  }
}

TEST_F(UploadDialog, CancelMidUploadWaitsForTheWorkerAndLeavesNothing) {
  ASSERT_TRUE(Start());
  site.HoldBlocks();
  frmUpload f(appbase::ProjectSession::Program());
  LogIn(f, site.Host(), "s3cret");
  f.chkPreOptimize.SetValue(0);
  const std::string idBefore = modGlobal::CurrentProject().NorvServerContentID;
  // The job runs in the dialog's handlers; the cancel comes from a timer
  // once a block is held half-read.  The block goes on only once the cancel
  // has reached the control (the dialog then greys its button): released
  // earlier, a last block can finish the upload before the job looks.
  std::string exitCaption;
  bool released = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (site.HeldCount() == 0 || released) return;
    if (exitCaption.empty()) {
      exitCaption = f.cmdExit.Caption();
      f.cmdExit.click();
    } else if (!f.cmdExit.isEnabled()) {
      site.Release();
      released = true;
    }
  });
  poll.start();
  f.cmdStartUpload.click();
  ASSERT_TRUE(PumpUntil([&] { return !f.IsLoaded(); }));
  poll.stop();
  EXPECT_EQ(exitCaption, "Cancel");
  EXPECT_TRUE(site.Uploads().empty());
  EXPECT_EQ(site.CancelledSessions(), 1);
  EXPECT_FALSE(plat::IsFile(plat::PathJoin(project.path(), "norvfile.zip")));
  EXPECT_EQ(modGlobal::CurrentProject().NorvServerContentID, idBefore);
  EXPECT_NE(Messages().find("Upload canceled."), std::string::npos) << Messages();
}

// A server of the previous edition gets a zip of the version-7 copy: the
// converted media, the version-7 project, one slide per index row at its
// size and the cover, and a profile that names the media but not where it
// lies here.  The copy and the package leave nothing in the temporary folder.
// The built recordings carry no pictures the core can decode: its picture
// job is stood in for by one that writes a picture per listed time, named
// by the time of the key frame at or after it (every 128 ms), as the core
// names them.
int32_t FakeThumbCreate2(const char* media, const char* list, const char* folder, int32_t w, int32_t h) {
  const std::string out = plat::PathJoin(plat::FolderOf(media), folder);
  fs::create_directories(out);
  std::string times;
  plat::ReadWholeFile(list, times);
  std::istringstream in(times);
  for (int64_t t; in >> t;) {
    QImage pic(w, h * 3 / 4, QImage::Format_RGB888);  // fitted, not the box's shape
    pic.fill(Qt::darkCyan);
    pic.save(QString::fromStdString(plat::PathJoin(out, std::to_string((t + 127) / 128 * 128) + ".jpg")), "JPEG");
  }
  return 1;
}
int32_t FakeThumbTime() { return -1; }

class Q7UploadDialog : public UploadDialog {
 protected:
  void SetUp() override {
    UploadDialog::SetUp();
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    core = bindings::CoreLib();
    core.ThumbCreate2 = FakeThumbCreate2;
    core.ThumbTime = FakeThumbTime;
    bindings::OverrideCoreLib(&core);
  }
  void TearDown() override {
    bindings::OverrideCoreLib(nullptr);
    ::unsetenv("TMPDIR");
    UploadDialog::TearDown();
  }
  bindings::CoreLibrary core;
  // What the job left in the temporary folder, the inside of the process's
  // own working folder included (that folder goes when the process ends).
  std::vector<std::string> LeftInTemp() const {
    std::vector<std::string> left;
    const std::string own = plat::OwnWorkingFolder();
    for (const auto& e : fs::directory_iterator(tmp.path())) {
      const std::string path = e.path().string();
      if (e.path().filename().string().rfind("brivanta-runtime", 0) == 0 ||
          e.path().filename().string() == ".brv-owner." + plat::FileNameOf(own))
        continue;
      if (path != own) left.push_back(path);
    }
    for (const auto& e : fs::directory_iterator(own)) left.push_back(e.path().string());
    return left;
  }
  testsupport::TempDir tmp, unpacked;
};

TEST_F(Q7UploadDialog, ZipHoldsTheVersion7CopySlidesCoverAndProfile) {
  site.SetQ7("320x240");
  ASSERT_TRUE(Start());
  CProjectFile& p = modGlobal::CurrentProject();
  p.Keywords = "lens";
  const int32_t half = bindings::CoreLib().GetLength(media.c_str()) / 2;
  ASSERT_GT(half, 0);
  p.AddIndex("Later", std::to_string(half), "", "", "", "", false, -1);
  // A page row whose address leads out of the copy gets a blank slide.
  p.AddIndex("Page", "-1", "", "../../outside.html", "", "", false, -1);
  // A page of the copy is captured by the thumbnail tool.
  p.AddIndex("Contents", "-1", "", "index.html", "", "", false, -1);
  frmUpload f(appbase::ProjectSession::Program());
  LogIn(f, site.Host(), "s3cret");
  ASSERT_TRUE(f.UploadAsQ7()) << Messages();
  tmp.Write("norv_file", "another user's");
  std::string copyDuringJob;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (copyDuringJob.empty()) copyDuringJob = f.Q7Folder();
  });
  watch.start(5);
  UploadAndWait(f);
  watch.stop();
  ASSERT_EQ(site.Uploads().size(), 1u) << Messages();
  // The copy and the package lie in a folder of this process's own.
  EXPECT_EQ(plat::FolderOf(plat::OwnWorkingFolder()), tmp.path());
  EXPECT_EQ(copyDuringJob.rfind(plat::OwnWorkingFolder() + "/_q8toq7_rad", 0), 0u) << copyDuringJob;
  EXPECT_EQ(tmp.Read("norv_file"), "another user's") << "a file at the old shared name is left alone";
  ::unlink(tmp.File("norv_file").c_str());
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{}) << "the copy or the package was left behind";

  // The version request carries the copy's version.
  bool sawVersion = false;
  for (const auto& r : site.Requests())
    if (r.path == "/norv/getVersion/") {
      sawVersion = true;
      ASSERT_TRUE(r.form.count("tool")) << "no tool field";
      EXPECT_EQ(r.form.at("tool").rfind("b.7", 0), 0u) << r.form.at("tool");
    }
  EXPECT_TRUE(sawVersion);

  const std::string zip = tmp.Write("sent.zip", site.Uploads()[0]);
  plat::Process unzip;
  ASSERT_TRUE(unzip.Start({"unzip", "-q", zip, "-d", unpacked.path()}, plat::StartOptions{true, {}}));
  ASSERT_TRUE(unzip.Wait(60000));
  ASSERT_EQ(unzip.ExitCode(), 0u);
  modGlobal::RemoveFile(zip);
  EXPECT_EQ(unpacked.Read("media.zq").substr(0, 4), "QV7M");
  plat::XmlDocument copy;
  ASSERT_TRUE(copy.Load(unpacked.File("project.zqp")));
  const std::string ver = copy.DocumentElement().attribute("ver").value();
  EXPECT_EQ(ver.substr(0, 1), "7") << ver;
  std::vector<QImage> slides;
  for (int n = 1; n <= 4; ++n) {
    slides.emplace_back(QString::fromStdString(unpacked.File("slides/" + std::to_string(n) + ".jpg")));
    EXPECT_EQ(slides.back().size(), QSize(320, 240)) << "slide " << n;
  }
  EXPECT_FALSE(plat::IsFile(unpacked.File("slides/5.jpg")));
  auto darkPixels = [](const QImage& img) {
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 160;
    return dark;
  };
  EXPECT_EQ(darkPixels(slides[2]), 0) << "the page outside the copy did not get a blank slide";
  EXPECT_GT(darkPixels(slides[3]), 50) << "the page's text is not on its slide";
  QDir().mkpath(BRV_SCREENSHOT_DIR);
  slides[3].save(QString(BRV_SCREENSHOT_DIR) + "/q7_page_slide.png");
  EXPECT_EQ(QImage(QString::fromStdString(unpacked.File("slides/cover.jpg"))).size(), QSize(160, 120));
  EXPECT_TRUE(fs::is_directory(unpacked.File("thumbnails")));
  const std::string profile = unpacked.Read("norv_profile.xml");
  EXPECT_NE(profile.find("<project>lecture.zq</project>"), std::string::npos) << profile;
  EXPECT_NE(profile.find("<keywords>lens</keywords>"), std::string::npos) << profile;
  EXPECT_NE(profile.find("<title>Optics</title>"), std::string::npos) << profile;
  for (const auto& e : fs::recursive_directory_iterator(unpacked.path())) {
    if (!e.is_regular_file()) continue;
    EXPECT_EQ(ReadAll(e.path().string()).find(project.path()), std::string::npos)
        << e.path() << " holds the local project folder";
  }
  for (const char* left : {"thumbList.txt", ".thumbsource.qvm", ".slidepos"})
    EXPECT_FALSE(fs::exists(unpacked.File(left))) << left;
}

TEST_F(Q7UploadDialog, MalformedSlideSizeEndsTheJobWithNothingSentOrLeft) {
  ASSERT_TRUE(Start());
  for (const char* size : {"320by240", "x240", "0x240", "320x-1"}) {
    SCOPED_TRACE(size);
    site.SetQ7(size);
    messages.clear();
    frmUpload f(appbase::ProjectSession::Program());
    LogIn(f, site.Host(), "s3cret");
    ASSERT_TRUE(f.UploadAsQ7()) << Messages();
    UploadAndWait(f);
    EXPECT_TRUE(site.Uploads().empty());
    EXPECT_NE(Messages().find("slidesize"), std::string::npos) << Messages();
    EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
  }
}

// The core wrote no pictures: the package would lack its slides, so it is
// not sent; the job reports it and leaves nothing behind.
int32_t NoPictures(const char*, const char*, const char*, int32_t, int32_t) { return 1; }

TEST_F(Q7UploadDialog, APackageWithoutItsSlidesIsNotSent) {
  core.ThumbCreate2 = NoPictures;
  site.SetQ7("320x240");
  ASSERT_TRUE(Start());
  frmUpload f(appbase::ProjectSession::Program());
  LogIn(f, site.Host(), "s3cret");
  f.chkPreOptimize.SetValue(0);
  f.cmdStartUpload.click();
  ASSERT_TRUE(PumpUntil([&] { return !f.Uploading(); }));
  EXPECT_TRUE(site.Uploads().empty());
  EXPECT_NE(Messages().find("incomplete (slides/1.jpg)"), std::string::npos) << Messages();
  EXPECT_TRUE(f.IsLoaded()) << "the dialog offers the upload again";
  EXPECT_TRUE(f.cmdStartUpload.isEnabled());
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
  f.Unload();
}

// A conversion that runs until it is stopped.
std::atomic<bool> g_converting{false};
int32_t SlowDowngrade(const char*, const char*) {
  g_converting = true;
  return 1;
}
int32_t SlowConvertTime() { return g_converting ? 100 : -2; }
int32_t StopSlowConvert() {
  g_converting = false;
  return 1;
}

TEST_F(Q7UploadDialog, CancelDuringTheConversionRemovesTheCopyAndSendsNothing) {
  const bindings::MorletLibrary slow{SlowDowngrade, SlowConvertTime, StopSlowConvert};
  bindings::OverrideMorletLib(&slow);
  site.SetQ7("");
  ASSERT_TRUE(Start());
  frmUpload f(appbase::ProjectSession::Program());
  LogIn(f, site.Host(), "s3cret");
  f.chkPreOptimize.SetValue(0);
  std::string caption, copy, status;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!g_converting || !caption.empty()) return;
    copy = f.Q7Folder();
    caption = f.cmdExit.Caption();
    status = f.lStatus.Caption();
    QDir().mkpath(BRV_SCREENSHOT_DIR);
    f.grab().save(QString(BRV_SCREENSHOT_DIR) + "/frmUpload_q7_converting.png");
    f.cmdExit.click();
  });
  poll.start(20);
  f.cmdStartUpload.click();
  const bool closed = PumpUntil([&] { return !f.IsLoaded(); });
  poll.stop();
  bindings::OverrideMorletLib(nullptr);
  ASSERT_TRUE(closed) << Messages();
  EXPECT_EQ(caption, "Cancel");
  EXPECT_EQ(status.rfind("Converting to the previous edition ... ", 0), 0u) << status;
  EXPECT_FALSE(copy.empty());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(g_converting) << "the conversion was not stopped";
  EXPECT_NE(Messages().find("Upload canceled."), std::string::npos) << Messages();
  for (const auto& r : site.Requests()) EXPECT_NE(r.path, "/norv/getVersion/") << "the job went on";
  EXPECT_TRUE(site.Uploads().empty());
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
}

TEST_F(UploadDialog, HttpsServerIsSpokenToOverTlsAndKeptSo) {
  ASSERT_TRUE(Start(true));
  frmUpload f(appbase::ProjectSession::Program());
  LogIn(f, site.Host(true), "s3cret");
  ASSERT_EQ(f.cmdLogIn.Caption(), "Refresh") << Messages();
  UploadAndWait(f);
  ASSERT_EQ(site.Uploads().size(), 1u) << Messages();
  EXPECT_EQ(modGlobal::CurrentProject().NorvServerUrl, site.Host(true));
  EXPECT_EQ(modEncoder::GetEncodedSetting("configure", "serverIP", ""), site.Host(true));
}

TEST_F(UploadDialog, ContentGivenByItsAddressIsReplacedWhereTheServerKeepsIt) {
  ASSERT_TRUE(Start());
  const std::string proposed = "http://" + site.Host() + "/course/view?id=77";
  site.SetUrlOverwrite(proposed, {"20", "77"});
  frmUpload f(appbase::ProjectSession::Program());
  LogIn(f, site.Host(), "s3cret");
  ASSERT_EQ(f.cmdLogIn.Caption(), "Refresh") << Messages();
  // The server offers the row; the folder row stays until the link is used.
  EXPECT_FALSE(f.lOverwriteMode.isHidden());
  EXPECT_FALSE(f.IsOverwriteMode());
  f.lOverwriteMode.OnClick();
  ASSERT_TRUE(f.IsOverwriteMode());
  EXPECT_TRUE(f.lFolderPath.isHidden());
  EXPECT_EQ(f.txtDocUrl.Text(), proposed);
  EXPECT_EQ(f.lOverwriteMode.Caption(), "Choose a folder instead");
  QDir().mkpath(BRV_SCREENSHOT_DIR);
  EXPECT_TRUE(f.grab().save(QString(BRV_SCREENSHOT_DIR) + "/frmUpload_address.png"));
  f.chkPreOptimize.SetValue(0);

  // Refused before anything is asked: an address of another server, and
  // one with characters beyond ASCII.
  struct Refusal {
    std::string address, message;
  } refusals[] = {
      {"http://elsewhere.example/course/view?id=77", "Vid. URL and URL are different!"},
      {"http://" + site.Host() + "/kurs/\xc3\xbc" "bung", "Non-English URL is not allowed!"},
  };
  for (const Refusal& r : refusals) {
    messages.clear();
    f.txtDocUrl.SetText(r.address);
    f.cmdStartUpload.click();
    EXPECT_EQ(Messages(), "[" + modLanguage::GetLangText("frmUpload", r.message == refusals[0].message
                                                                       ? "msgServer_DocUrl_diff"
                                                                       : "msgNotEngUrl",
                                                         r.message) + "] ");
    EXPECT_FALSE(f.Uploading());
  }
  EXPECT_TRUE(site.Uploads().empty());

  f.txtDocUrl.SetText(proposed);
  f.cmdStartUpload.click();
  ASSERT_TRUE(PumpUntil([&] { return !f.IsLoaded(); })) << Messages();
  ASSERT_EQ(site.Uploads().size(), 1u) << Messages();
  std::map<std::string, std::string> version, block;
  for (const auto& r : site.Requests()) {
    if (r.path == "/norv/getVersion/") version = r.form;
    if (r.path == "/norv/putFile/") block = r.form;
  }
  EXPECT_EQ(version["folderID"], "-1");
  EXPECT_EQ(version["contentID"], "-1");
  EXPECT_EQ(version["url"], upload::UrlEncode(site.Host() + "/course/view?id=77"));
  EXPECT_EQ(block["folderID"], "-1");
  EXPECT_EQ(block["contentID"], "-1");
  CProjectFile reread;
  ASSERT_TRUE(reread.Load(plat::PathJoin(project.path(), "project.zqp")));
  EXPECT_EQ(reread.NorvServerFolderID, "20");
  EXPECT_EQ(reread.NorvServerContentID, "77");
}

TEST_F(UploadDialog, CustomisationPasswordGoesToTheProtectedStoreOnly) {
  ASSERT_TRUE(Start());
  const std::string mine = plat::InstallFileToWrite("zq_customize.ini");
  ASSERT_FALSE(mine.empty());
  ASSERT_TRUE(plat::WriteFileAtomic(mine, "[upload]\nurl=" + site.Host() +
                                              "\nurl_lock=1\nfirst_time=1\naccount=teacher\npassword=Ini-Pass-9\n"));
  {
    frmUpload f(appbase::ProjectSession::Program());
    f.Show(false);
    ASSERT_TRUE(PumpUntil([&] { return f.IsLoaded(); }));
    EXPECT_EQ(f.txtServerIP.text().toStdString(), site.Host());
    EXPECT_FALSE(f.txtServerIP.isEnabled());
    EXPECT_EQ(f.txtPassword.text().toStdString(), "Ini-Pass-9");
    f.Unload();
  }
  ExpectNoClearPassword("Ini-Pass-9");
  EXPECT_NE(ReadAll(mine).find("first_time=0"), std::string::npos);
  EXPECT_NE(ReadAll(mine).find("account=teacher"), std::string::npos);
}

}  // namespace
