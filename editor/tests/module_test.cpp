#include "shared/projects/modEditor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QWidget>

#include "appbase/tests/message_capture.h"
#include "editor_fixture.h"
#include "grid_fixture.h"

using namespace editortest;

namespace {

const char* kTexts =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lang>"
    "<section name=\"frmImport\"><t name=\"msgNotProjectFile\">not a project</t>"
    "<t name=\"msgCurrentProject\">the open project</t></section>"
    "<section name=\"frmExport\"><t name=\"msgCurrentProject\">export onto itself</t>"
    "<t name=\"msgProjectExist\">exists</t></section></lang>";

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    program_.dir().Write("res.xml", kTexts);
    modLanguage::ResetLanguageFile();
    modGlobal::MediaFile = dir_.Write("open.qvm", "media");
    modGlobal::ProjectFolder = work_.path();
  }
  void TearDown() override {
    ui::SetDialogScript({});
    modGlobal::MediaFile.clear();
    modGlobal::ProjectFolder.clear();
  }
  // The file dialog answers path; message boxes are recorded.
  void Answer(const std::string& path) {
    ui::SetDialogScript([this, path](const ui::DialogRequest& r) {
      ui::DialogAnswer a;
      if (r.kind == ui::DialogKind::MessageBox) {
        shown_.push_back(r.text);
        a.result = ui::vbOK;
      } else {
        a.path = path;
      }
      return a;
    });
  }
  ProgramFolder program_;
  testsupport::TempDir dir_, work_;
  std::vector<std::string> shown_;
};

TEST_F(ModuleTest, ImportChoiceRefusesNonProjectsAndTheOpenProject) {
  const std::string other = dir_.Write("other.QVM", "m");
  ::symlink(modGlobal::MediaFile.c_str(), dir_.File("alias.qvm").c_str());
  struct Case {
    std::string chosen, answer, message;
  };
  const Case cases[] = {{other, other, ""},
                        {dir_.File("missing.qvm"), "", "not a project"},
                        {dir_.Write("notes.txt", "t"), "", "not a project"},
                        {modGlobal::MediaFile, "", "the open project"},
                        {dir_.File("alias.qvm"), "", "the open project"},
                        {dir_.path() + "/./open.qvm", "", "the open project"},
                        {"", "", ""}};
  for (const Case& c : cases) {
    shown_.clear();
    Answer(c.chosen);
    ui::FileDialogOptions dlg;
    EXPECT_EQ(modEditor::SelectImportProject(dlg), c.answer) << c.chosen;
    EXPECT_EQ(shown_, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.chosen;
    if (!c.answer.empty()) {
      EXPECT_EQ(dlg.initDir, dir_.path());
    }
  }
}

TEST_F(ModuleTest, ExportChoiceAddsTheExtensionAndRefusesExistingFiles) {
  struct Case {
    std::string chosen, answer, message;
  };
  const Case cases[] = {{dir_.File("new"), dir_.File("new.qvm"), ""},
                        {dir_.File("NEW.QVM"), dir_.File("NEW.QVM"), ""},
                        {dir_.File("open"), "", "export onto itself"},
                        {dir_.Write("taken.qvm", "x"), "", "exists"}};
  for (const Case& c : cases) {
    shown_.clear();
    Answer(c.chosen);
    ui::FileDialogOptions dlg;
    EXPECT_EQ(modEditor::SelectExportProject(dlg, dir_.path()), c.answer) << c.chosen;
    EXPECT_EQ(shown_, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
}

TEST_F(ModuleTest, ClearFolderKeepsWhatRowsNameAndRemovesTheRest) {
  for (const char* d : {"html1", "html2", "html3.bak", "htmlx", "other"}) ::mkdir(work_.File(d).c_str(), 0700);
  work_.Write("html1/page.html", "p");
  work_.Write("html2/page.html", "p");
  work_.Write("html5", "a file, not a folder");
  ::mkdir(work_.File("thumbnails").c_str(), 0700);
  for (const char* t : {"0.jpg", "10000.jpg", "html1.jpg", "html2.jpg", "stale.jpg"}) work_.Write(std::string("thumbnails/") + t, "j");
  // A folder outside the working folder that a hostile URL names.
  testsupport::TempDir outside;
  outside.Write("keep.txt", "mine");
  GridModel m;
  m.Load(20000, {{"a", "0", ""}, {"page", "-1", "html2/page.html"}, {"b", "10000", ""}, {"bare", "-1", "noslash"},
                 {"evil", "-1", "../" + plat::FileNameOf(outside.path()) + "/keep.txt"}});
  MessageCapture msgs;
  ClearFolder(m.grid);
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_FALSE(Exists(work_.File("html1")));
  EXPECT_TRUE(Exists(work_.File("html2/page.html")));
  EXPECT_FALSE(Exists(work_.File("htmlx")));
  for (const char* kept : {"html3.bak", "other", "html5", "thumbnails/0.jpg", "thumbnails/10000.jpg", "thumbnails/html2.jpg"})
    EXPECT_TRUE(Exists(work_.File(kept))) << kept;
  for (const char* gone : {"thumbnails/html1.jpg", "thumbnails/stale.jpg"}) EXPECT_FALSE(Exists(work_.File(gone))) << gone;
  EXPECT_EQ(outside.Read("keep.txt"), "mine");
}

TEST_F(ModuleTest, ClearFolderWithoutThumbnailsAndWithAnInterruptedImport) {
  work_.Write("media.zq.__", "media before the import");
  work_.Write("project.zqp.__", "project before");
  work_.Write("project.zqp", "project after");
  GridModel m;
  m.Load(1000, {{"a", "0", ""}});
  MessageCapture msgs;
  ClearFolder(m.grid);
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(dir_.Read("open.qvm"), "media before the import");
  EXPECT_EQ(work_.Read("project.zqp"), "project before");
  EXPECT_FALSE(Exists(work_.File("media.zq.__")));
}

TEST_F(ModuleTest, DeleteUnlistedFilesKeepsListedNamesAndNothingForAnEmptyList) {
  work_.Write("a b.jpg", "1");
  work_.Write("b.jpg", "2");
  work_.Write("c.jpg", "3");
  modEditor::DeleteUnlistedFiles(work_.path(), {});
  EXPECT_TRUE(Exists(work_.File("c.jpg")));
  modEditor::DeleteUnlistedFiles(work_.path(), {"a b.jpg"});
  EXPECT_TRUE(Exists(work_.File("a b.jpg")));
  EXPECT_FALSE(Exists(work_.File("b.jpg"))) << "a name inside another kept name is not kept";
  EXPECT_FALSE(Exists(work_.File("c.jpg")));
}

TEST_F(ModuleTest, TextAfterFirstBlankAndXmlElements) {
  const std::pair<std::string, std::string> cases[] = {
      {"12. Summary", "Summary"}, {"none", "none"}, {" lead", "lead"}, {"a b c", "b c"}, {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(modEditor::TextAfterFirstBlank(in), out);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("file");
  AppendXmlElement(root, "name", "a&b", "");
  AppendXmlElement(root, "link", "", "href");
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  EXPECT_EQ(out.str(), "<file><name>a&amp;b</name><link href=\"\"/></file>");
}

}  // namespace

namespace {

TEST_F(ModuleTest, EnableFormsSwitchesTheWindowAndOneHourglass) {
  ui::EnsureApplication();
  QWidget form;
  modEditor::EnableForms(&form, false);
  modEditor::EnableForms(&form, false);  // a second seek while one runs
  EXPECT_FALSE(form.isEnabled());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  modEditor::EnableForms(&form, true);
  EXPECT_TRUE(form.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the normal pointer again";
}

}  // namespace
