// The upgrade procedure against a scripted project format library and core
// library: its failure table, the cancel and the dropped web entries.
#include "fmtcvt/frmFmtCvt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appbase/bindings/core_library.h"
#include "appbase/bindings/morlet_library.h"
#include "appbase/common_text.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// What the scripted libraries do and saw.
struct Script {
  int32_t length = 1000;
  int32_t start = 1;
  std::vector<int32_t> times{0, 500, -1};  // GetConvertTime, the last repeated
  bool writeMedia = true;
  int32_t verify = 1;
  int32_t embed = 0;
  size_t polls = 0;
  int stops = 0;
  std::string destination;
  frmFmtCvt* form = nullptr;
  bool cancelAtSecondPoll = false;
  std::string project;  // the project file embedded
};
Script g;

const bindings::MorletLibrary kMorlet = [] {
  bindings::MorletLibrary a;
  a.GetZqLength = [](const char*) { return g.length; };
  auto start = [](const char*, const char* destination) {
    g.destination = destination;
    return g.start;
  };
  a.B5Upgrade = start;
  a.B6Upgrade = start;
  a.Q7Upgrade = start;
  a.GetConvertTime = []() -> int32_t {
    const int32_t t = g.times[std::min(g.polls, g.times.size() - 1)];
    if (++g.polls == 2 && g.cancelAtSecondPoll) g.form->cmdCancel_Click();
    if (t < 0 && g.writeMedia) plat::WriteFileAtomic(g.destination, "converted");
    return t;
  };
  a.StopConvert = []() -> int32_t {
    ++g.stops;
    return 1;
  };
  a.GetB5FileHeaderDim = [](const char*, int32_t* w, int32_t* h) -> int32_t {
    *w = 800, *h = 600;
    return 1;
  };
  return a;
}();

const bindings::CoreLibrary kCore = [] {
  bindings::CoreLibrary c;
  c.verifyWholeZqFile = [](const char*) { return g.verify; };
  c.SetExtendDataInProject = [](const char*, const char* project, const char*, const char*, const char*) {
    plat::ReadWholeFile(project, g.project);
    return g.embed;
  };
  return c;
}();

class Procedure : public testing::Test {
 public:
  Procedure() {
    const char* old = std::getenv("TMPDIR");
    oldTmp_ = old ? old : "";
  }
  void SetUp() override {
    g = Script{};
    std::string zqp;
    ASSERT_TRUE(plat::ReadWholeFile(std::string(BRV_SOURCE_DIR) + "/data/default.zqp", zqp));
    program.Write("default.zqp", zqp);
    program.Write("encfiles/photo.gif", "GIF89a");
    program.Write("encfiles/zqplay.js", "//");
    program.Write("template/default/index.html", "<html></html>");
    program.Write("template/default/icons/cursor.gif", "GIF89a");
    plat::OverrideProgramFolder(program.path());
    bindings::OverrideMorletLib(&kMorlet);
    bindings::OverrideCoreLib(&kCore);
    setenv("TMPDIR", temp.path().c_str(), 1);
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::MessageBox) boxes.push_back(r.text);
      ui::DialogAnswer a;
      a.result = ui::vbOK;
      return a;
    });
    old_ = plat::PathJoin(source.path(), "lesson.zqp");
    target = plat::PathJoin(source.path(), "lesson.qvm");
    OldFolder("7.0.1", {"<item><title>a</title><pos>0</pos><recdate>d</recdate></item>"});
  }
  void TearDown() override {
    ui::SetDialogScript({});
    bindings::OverrideMorletLib(nullptr);
    bindings::OverrideCoreLib(nullptr);
    plat::OverrideProgramFolder("");
    if (oldTmp_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", oldTmp_.c_str(), 1);
  }
  void OldFolder(const std::string& version, const std::vector<std::string>& items) {
    std::string index;
    for (const std::string& i : items) index += i;
    const std::string profile =
        "<audio><samplerate>22050</samplerate><bitrate>32</bitrate></audio>"
        "<video><bitrate>96</bitrate><size></size><preview>0</preview></video><screen><size>800x600</size></screen>";
    std::string body = "<abstract><title>T</title><author/><manager/><company/><category/><keywords/><comments/>"
                       "</abstract><configure><template>default</template><photo size=\"160x120\">photo.gif</photo>"
                       "<sound volume=\"3\"></sound><profile>" +
                       profile + "</profile></configure><index duration=\"00:10\">" + index + "</index>";
    if (version[0] != '5') body = "<project>" + body + "</project>";
    fs::create_directories(old_);
    plat::WriteFileAtomic(plat::PathJoin(old_, "project.zqp"),
                          "<?xml version=\"1.0\"?><zqproject ver=\"" + version + "\">" + body + "</zqproject>");
    plat::WriteFileAtomic(plat::PathJoin(old_, "media.zq"), "QV7M");
    plat::WriteFileAtomic(plat::PathJoin(old_, "index.html"), "<html></html>");
  }
  void Run(std::string folder = "") {
    if (folder.empty()) folder = old_;
    modGlobal::SetCommandLine("\"" + folder + "\" \"" + target + "\"");
    frmFmtCvt form;
    g.form = &form;
    form.Load();
    if (form.IsLoaded()) form.RunUpgrade();
    EXPECT_FALSE(form.IsLoaded()) << "the window closes at every end";
    g.form = nullptr;
  }
  bool WorkFoldersLeft() const {
    for (const auto& e : fs::directory_iterator(temp.path()))
      if (e.path().filename().string().starts_with("_zqFmtCvt_")) return true;
    return false;
  }
  testsupport::TempDir program, source, temp;
  std::string old_, target, oldTmp_;
  std::vector<std::string> boxes;
};

TEST_F(Procedure, FailuresEndWithTheirMessageAndLeaveNothing) {
  struct Case {
    const char* name;
    std::function<void(Procedure&)> arrange;
    std::vector<std::string> messages;
  } cases[] = {
      {"no media", [](Procedure& t) { fs::remove(plat::PathJoin(t.old_, "media.zq")); }, {"media.zq does not exist!"}},
      {"no page", [](Procedure& t) { fs::remove(plat::PathJoin(t.old_, "index.html")); },
       {"index.html does not exist!"}},
      {"current version", [](Procedure& t) { t.OldFolder("8.0", {}); }, {"Incorrect project version!"}},
      {"no start", [](Procedure&) { g.start = 0; }, {"Upgrade failed!"}},
      {"converter fails", [](Procedure&) { g.times = {0, -2}; g.writeMedia = false; },
       {"Convert project error!", "Failed to upgrade project!"}},
      {"failure then bad file", [](Procedure&) { g.times = {-2}; g.verify = 0; },
       {"Convert project error!", "Verify project error!"}},
      {"does not verify", [](Procedure&) { g.verify = 0; }, {"Verify project error!"}},
      {"not embedded", [](Procedure&) { g.embed = -1; }, {"Failed to upgrade project!"}},
      {"zero length", [](Procedure&) { g.length = 0; }, {}},
  };
  for (Case& c : cases) {
    g = Script{};
    fs::remove(target);
    OldFolder("7.0.1", {});
    c.arrange(*this);
    boxes.clear();
    Run();
    if (std::string(c.name) == "zero length") {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_TRUE(boxes[0].ends_with(": Convert media.zq")) << boxes[0];
    } else {
      EXPECT_EQ(boxes, c.messages) << c.name;
    }
    EXPECT_FALSE(fs::exists(target)) << c.name;
    EXPECT_FALSE(WorkFoldersLeft()) << c.name;
    EXPECT_TRUE(fs::exists(plat::PathJoin(old_, "project.zqp"))) << c.name << ": the old folder stays";
  }
}

TEST_F(Procedure, ArgumentsAndPlacesAreCheckedFirst) {
  modGlobal::SetCommandLine("\"" + old_ + "\"");
  {
    frmFmtCvt form;
    form.Load();
    EXPECT_FALSE(form.IsLoaded());
  }
  EXPECT_EQ(boxes, (std::vector<std::string>{"Input error!"}));
  boxes.clear();
  Run(plat::PathJoin(source.path(), "missing"));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Incorrect project version!"}));
  EXPECT_EQ(g.polls, 0u);
}

TEST_F(Procedure, SuccessEmbedsTheProjectAndMovesTheFile) {
  Run();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Upgrade Complete!"}));
  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(target, bytes));
  EXPECT_EQ(bytes, "converted");
  EXPECT_FALSE(WorkFoldersLeft());
}

TEST_F(Procedure, CancelStopsTheConversionAndLeavesNoTarget) {
  g.times = {0, 100, 200};
  g.cancelAtSecondPoll = true;
  Run();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Upgrade has been canceled!"}));
  EXPECT_EQ(g.stops, 1);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(WorkFoldersLeft());
}

// The window waits a moment before the work begins; a Cancel clicked then
// is the user's answer too.
TEST_F(Procedure, CancelBeforeTheWorkBeginsIsKept) {
  g.times = {0, 100, 200, -1};
  modGlobal::SetCommandLine("\"" + old_ + "\" \"" + target + "\"");
  frmFmtCvt form;
  form.Load();
  ASSERT_TRUE(form.IsLoaded());
  form.cmdCancel_Click();
  form.RunUpgrade();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Upgrade has been canceled!"}));
  EXPECT_EQ(g.stops, 1);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(WorkFoldersLeft());
}

// Once the conversion is over nothing can stop the rest: Cancel is greyed
// so that no click is taken and ignored.
TEST_F(Procedure, CancelIsGreyedOnceTheConversionEnds) {
  for (const std::vector<int32_t>& times : {std::vector<int32_t>{0, -1}, std::vector<int32_t>{0, -2}}) {
    g = Script{};
    g.times = times;
    bool enabledAtVerify = true;
    modGlobal::SetCommandLine("\"" + old_ + "\" \"" + target + "\"");
    frmFmtCvt form;
    g.form = &form;
    static frmFmtCvt* seen;
    static bool* flag;
    seen = &form;
    flag = &enabledAtVerify;
    bindings::CoreLibrary core = kCore;
    core.verifyWholeZqFile = [](const char*) {
      *flag = seen->cmdCancel.isEnabled();
      return g.verify;
    };
    bindings::OverrideCoreLib(&core);
    form.Load();
    ASSERT_TRUE(form.IsLoaded());
    EXPECT_TRUE(form.cmdCancel.isEnabled());
    form.RunUpgrade();
    bindings::OverrideCoreLib(&kCore);
    g.form = nullptr;
    EXPECT_FALSE(enabledAtVerify) << times.back();
  }
}

TEST_F(Procedure, WebEntriesAreNamedFromTheLastAndDropped) {
  std::vector<std::string> items;
  for (int i = 1; i <= 6; ++i) {
    const bool web = i == 2 || i == 5;
    items.push_back("<item><title>e" + std::to_string(i) + "</title><pos>" + (web ? "-1" : std::to_string(i * 1000)) +
                    "</pos><recdate>d</recdate>" + (web ? "<url>http://x/" + std::to_string(i) + "</url>" : "") +
                    "</item>");
  }
  OldFolder("6.0", items);
  Run();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0],
            "Quorvel 8 doesn't support inserted files, videos and html pages.Slide 5, 2 will be ignored.");
  EXPECT_EQ(boxes[1], "Upgrade Complete!");
  for (const char* kept : {"e1", "e3", "e4", "e6"}) EXPECT_NE(g.project.find(kept), std::string::npos) << kept;
  for (const char* gone : {"e2", "e5", "http://x"}) EXPECT_EQ(g.project.find(gone), std::string::npos) << gone;
}

// The project file an upgrade embeds, byte for byte, for older projects of
// each edition: what the loaders keep, repair and leave out, and what the
// template gives.  golden/<name>.old.zqp is the older file, <name>.new.zqp
// the file written from it; own_template runs with golden/own_template.zqp as
// the program's template.
TEST_F(Procedure, EmbeddedProjectIsTheGoldenFile) {
  const std::string golden = std::string(BRV_SOURCE_DIR) + "/fmtcvt/tests/golden/";
  const std::string shipped = program.File("default.zqp");
  std::string shippedText;
  ASSERT_TRUE(plat::ReadWholeFile(shipped, shippedText));
  for (const char* name : {"edition5", "edition6", "edition7", "zero_duration", "no_time_duration", "own_template"}) {
    g = Script{};
    fs::remove(target);
    fs::remove_all(old_);
    std::string old, want;
    ASSERT_TRUE(plat::ReadWholeFile(golden + name + ".old.zqp", old)) << name;
    ASSERT_TRUE(plat::ReadWholeFile(golden + name + ".new.zqp", want)) << name;
    OldFolder(std::string(1, old[old.find("ver=\"") + 5]), {});
    plat::WriteFileAtomic(plat::PathJoin(old_, "project.zqp"), old);
    std::string templ = shippedText;
    if (std::string(name) == "own_template") {
      ASSERT_TRUE(plat::ReadWholeFile(golden + "own_template.zqp", templ));
    }
    plat::WriteFileAtomic(shipped, templ);
    boxes.clear();
    Run();
    ASSERT_FALSE(boxes.empty()) << name;
    EXPECT_EQ(boxes.back(), "Upgrade Complete!") << name;
    EXPECT_EQ(g.project, want) << name;
  }
}

}  // namespace
