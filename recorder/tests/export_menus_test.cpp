// The export and upload commands of the bar: what each checks before its
// dialog, and the bar put back the same way whichever way the command ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "appbase/bindings/convert_library.h"
#include "recorder/bar_menu_tree.h"
#include "recorder/tests/bar_fixture.h"

namespace {

using Lines = std::vector<std::string>;

struct Media {
  static inline int32_t width = 1920, height = 1080, optimizeLevel = 0;
  static int32_t Dim(const char*, int32_t* w, int32_t* h) {
    *w = width;
    *h = height;
    return 1;
  }
  static int32_t Level(const char*) { return optimizeLevel; }
};

class ExportMenus : public bartest::BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    WriteResXml(
        "<section name=\"frmExportMp4\"><t name=\"msgMp4TooBig\">too big</t></section>"
        "<section name=\"frmCompress\"><t name=\"msgCompressed\">compressed</t></section>"
        "<section name=\"frmCommon\"><t name=\"msgNetZip\">network</t></section>"
        "<section name=\"frmYtUpload\"><t name=\"msg15MinLimit\">long</t></section>");
    rec_.GetFileHeaderDim = Media::Dim;
    Media::width = 1920;
    Media::height = 1080;
    Media::optimizeLevel = 0;
    optimizer_.GetOptimizeLevel = Media::Level;
    bindings::OverrideConvertLib(&optimizer_);
    Open(dir_.File("lesson.qvm"));
    home_ = bar_->frameGeometry().y();
  }
  void TearDown() override {
    bindings::OverrideConvertLib(nullptr);
    BarTest::TearDown();
  }
  // What the command did, and that the bar is back where it was.
  Lines Run(const std::function<void()>& command) {
    bartest::Calls().clear();
    command();
    EXPECT_EQ(bar_->frameGeometry().y(), home_);
    return bartest::CallsAround();
  }
  bindings::ConvertLibrary optimizer_;
  int home_ = 0;
};

TEST_F(ExportMenus, Mp4OpensItsDialogOnlyWhenTheMovieFitsAndAlwaysPutsTheBarBack) {
  // The worked examples' two recordings (sparse files of their sizes).
  struct Case {
    int length;
    uintmax_t bytes;
    Lines calls;
  } cases[] = {
      // The sound device is closed around the dialog only.
      {3600000, 180000000, {"hotkey 0", "close", "form frmExportMp4", "end frmExportMp4", "check", "hotkey 1"}},
      {9000000, 1125000000, {"hotkey 0", "msg too big", "hotkey 1"}},
  };
  for (const Case& c : cases) {
    bartest::FakeCore::length = c.length;
    std::filesystem::resize_file(modGlobal::MediaFile, c.bytes);
    EXPECT_EQ(Run([&] { bar_->mnuMP4_Click(); }), c.calls) << c.length;
  }
}

TEST_F(ExportMenus, Mp4WithTheSaveQuestionCancelledLeavesTheBarAsItWas) {
  modGlobal::bNewProject = true;
  bar_->IndexCount = 1;
  answer = ui::vbCancel;
  bartest::FakeCore::length = 60000;
  const Lines calls = Run([&] { bar_->mnuMP4_Click(); });
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls.front(), "hotkey 0");
  EXPECT_EQ(calls.back(), "hotkey 1");
}

TEST_F(ExportMenus, CompressRefusesACompressedOrUnreadableRecording) {
  int shown = 0;
  for (int level : {1, -1, 0}) {
    Media::optimizeLevel = level;
    const Lines calls = Run([&] { bar_->mnuCompress_Click([&] { ++shown; }); });
    if (level == 0)
      EXPECT_EQ(calls, (Lines{"hotkey 0", "hotkey 1"}));
    else
      EXPECT_EQ(calls, Lines{"msg compressed"}) << level;
  }
  EXPECT_EQ(shown, 1);
}

TEST_F(ExportMenus, UploadsRefuseANetworkFolderBeforeAnythingElse) {
  modGlobal::ProjectFolder = "//server/share/lesson";
  int shown = 0;
  EXPECT_EQ(Run([&] { bar_->mnuUpload_Click(); }), Lines{"msg network"});
  EXPECT_EQ(Run([&] { bar_->mnuYtUpload_Click([&] { ++shown; }); }), Lines{"msg network"});
  EXPECT_EQ(shown, 0);
}

TEST_F(ExportMenus, VideoSiteUploadAsksFromFifteenMinutesOn) {
  bartest::FakeCore::emptyProject = 0;
  dir_.Write("lesson.qvm", "recorded");
  int shown = 0;
  auto dialog = [&] { ++shown; };
  struct Case {
    int length;
    int answer;
    Lines calls;
    int shownAfter;
  } cases[] = {
      // The sound device is closed for the dialog and checked again after it.
      {899999, ui::vbNo, {"close", "hotkey 0", "hotkey 1", "check"}, 1},
      {900000, ui::vbNo, {"msg long"}, 1},
      {900000, ui::vbYes, {"msg long", "close", "hotkey 0", "hotkey 1", "check"}, 2},
  };
  for (const Case& c : cases) {
    bartest::FakeCore::length = c.length;
    answer = c.answer;
    EXPECT_EQ(Run([&] { bar_->mnuYtUpload_Click(dialog); }), c.calls) << c.length;
    EXPECT_EQ(shown, c.shownAfter) << c.length;
  }
  bartest::FakeCore::emptyProject = 1;
  EXPECT_EQ(Run([&] { bar_->mnuYtUpload_Click(dialog); }), Lines{"msg Cannot find project file!"});
}

}  // namespace

namespace {

class MenuTree : public bartest::BarTest {};

TEST_F(MenuTree, EveryEntryButTheSubmenusHasAHandler) {
  recorder::BarMenuTree& m = bar_->Menus();
  const std::vector<ui::Menu*> submenus = {&m.mnuFile, &m.mnuPublish, &m.mnuAdvanced};
  const std::vector<ui::Menu*> entries = {
      &m.mnuNewProject, &m.mnuOpenProject, &m.mnuSaveAs,   &m.mnuAbstract,    &m.mnuEdit,    &m.mnuUpload,
      &m.mnuCompress,   &m.mnuPreview,     &m.mnuConfigure, &m.mnuAreaSetting, &m.mnuWMV,     &m.mnuMP4,
      &m.mnuAudio,      &m.mnuQuorvel7,    &m.mnuScorm,     &m.mnuZip,         &m.mnuSplit,   &m.mnuAdvEdit,
      &m.mnuChangeRes,  &m.mnuDevice,      &m.mnuYtUpload,  &m.mnuHelp,        &m.mnuAbout,   &m.mnuExit};
  for (ui::Menu* e : entries) EXPECT_TRUE(e->OnClick) << e->Caption();
  for (ui::Menu* e : submenus) EXPECT_FALSE(e->OnClick) << e->Caption();
}

}  // namespace
