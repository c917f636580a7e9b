// The save-as path dialog's hand-back and the template dialog's listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "appbase/project_helpers.h"
#include "message_capture.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "plat/settings/tests/settings_env.h"
#include "qt_app.h"
#include "recording/options/frmConfigTemplate.h"
#include "recording/options/frmProjectPath.h"
#include "temp_dir.h"

namespace {

// Answers the folder and save-file dialogs with fixed paths.
struct PathScript {
  std::vector<std::string> answers;
  std::vector<ui::DialogKind> asked;
  PathScript() {
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      ui::DialogAnswer a;
      asked.push_back(r.kind);
      if (r.kind == ui::DialogKind::MessageBox) {
        a.result = ui::vbOK;
        return a;
      }
      if (!answers.empty()) {
        a.path = answers.front();
        answers.erase(answers.begin());
      }
      return a;
    });
  }
  ~PathScript() { ui::SetDialogScript({}); }
};

TEST(frmProjectPath, HandsBackOnlyWhatChanged) {
  TestApp();
  ScopedSettingsHome home;
  testsupport::TempDir dir;
  const std::string current = dir.Write("talk.qvm", "x");
  const std::string folder = dir.path() + "/projects";
  std::filesystem::create_directory(folder);
  PathScript script;
  {
    recorder::frmProjectPath d(current);
    d.Load();
    d.cmdSave_Click();
    EXPECT_EQ(d.DialogResult, 1);
    EXPECT_EQ(d.NewProjectPath, "");
    EXPECT_EQ(d.NewDefaultProjectFolder, "");
  }
  {
    recorder::frmProjectPath d(current);
    d.Load();
    const std::string old = d.lCurDefaultProjectFolder->Caption();
    script.answers = {dir.path() + "/lecture", folder, old};
    d.cmdChangeProjectPath_Click();  // no extension given: ".qvm" added
    EXPECT_EQ(d.lCurProjectPath->Caption(), dir.path() + "/lecture.qvm");
    d.cmdChangeDefaultProjectPath_Click();
    EXPECT_EQ(d.lCurDefaultProjectFolder->Caption(), folder);
    d.cmdChangeDefaultProjectPath_Click();  // back to the old folder
    d.cmdSave_Click();
    EXPECT_EQ(d.NewProjectPath, dir.path() + "/lecture.qvm");
    EXPECT_EQ(d.NewDefaultProjectFolder, "");
    EXPECT_EQ(plat::SettingsStore::Read("configure", "defaultProjectPath", "none"), "none");  // stores nothing
  }
  {
    recorder::frmProjectPath d(current);
    d.Load();
    script.answers = {folder};
    d.cmdChangeDefaultProjectPath_Click();
    d.cmdCancel_Click();
    EXPECT_EQ(d.DialogResult, 2);
    EXPECT_EQ(d.NewDefaultProjectFolder, "");
  }
}

// A program folder with three template folders, one of them incomplete.
struct Templates {
  testsupport::TempDir program;
  explicit Templates() {
    for (const char* name : {"blue", "green", "broken"}) {
      const std::filesystem::path dir = std::filesystem::path(program.path()) / "template" / name;
      std::filesystem::create_directories(dir / "icons");
      QImage img(16, 12, QImage::Format_RGB32);
      img.fill(Qt::blue);
      img.save(QString::fromStdString((dir / "index.jpg").string()));
      if (std::string(name) != "broken") img.save(QString::fromStdString((dir / "pic.jpg").string()));
      std::ofstream((dir / "icons" / "cursor.gif").string()) << name;
    }
    plat::OverrideProgramFolder(program.path());
  }
  ~Templates() { plat::OverrideProgramFolder(""); }
};

TEST(frmConfigTemplate, ListsCompleteTemplatesAndSelectsTheProjects) {
  TestApp();
  Templates t;
  struct Case {
    std::string projectTemplate, showCursor;
    std::string selected;
    int cursor;
  } cases[] = {
      {"green", "1", "green", 1},
      {"default", "0", "", 0},  // not installed: the first listed one
  };
  for (const Case& c : cases) {
    modGlobal::CurrentProject().template_ = c.projectTemplate;
    modGlobal::CurrentProject().ShowCursor = c.showCursor;
    recorder::frmConfigTemplate d(appbase::ProjectSession::Program());
    d.Load();
    d.TmrLoadTemplate_Timer();
    ASSERT_EQ(d.TemplateCount, 2);
    std::vector<std::string> names = {d.ListView1->ItemText(1), d.ListView1->ItemText(2)};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blue", "green"}));
    const std::string expected = c.selected.empty() ? d.ListView1->ItemText(1) : c.selected;
    EXPECT_EQ(d.ListView1->ItemText(d.ListView1->SelectedIndex()), expected);
    EXPECT_EQ(d.chkCursor->Value(), c.cursor);
    EXPECT_FALSE(d.picTemplate->Picture().isNull());
  }
}

TEST(frmConfigTemplate, SaveCopiesOnlyChangedCursors) {
  TestApp();
  ScopedSettingsHome home;
  Templates t;
  testsupport::TempDir elsewhere;
  const std::string mine = elsewhere.Write("mine.gif", "mine");
  modGlobal::ProjectFolder = elsewhere.path() + "/none";  // no project folder: no template copy
  modGlobal::CurrentProject().template_ = "blue";
  modGlobal::CurrentProject().ShowCursor = "0";
  MessageCapture boxes;
  recorder::frmConfigTemplate d(appbase::ProjectSession::Program());
  d.Load();
  d.TmrLoadTemplate_Timer();
  const int blue = d.ListView1->SelectedIndex();
  d.ChosenCursor[static_cast<size_t>(blue - 1)] = mine;
  d.chkCursor->SetValue(1);
  d.cmdSave_Click();
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::filesystem::path root = std::filesystem::path(t.program.path()) / "template";
  EXPECT_EQ(read(root / "blue" / "icons" / "cursor.gif"), "mine");
  EXPECT_EQ(read(root / "green" / "icons" / "cursor.gif"), "green");
  EXPECT_EQ(modGlobal::CurrentProject().template_, "blue");
  EXPECT_EQ(modGlobal::CurrentProject().ShowCursor, "1");
}

}  // namespace
