#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "appbase/tests/message_capture.h"
#include "editor_fixture.h"
#include "plat/base/file_io.h"
#include "plat/base/install_files.h"
#include "shared/projects/frmInteType.h"
#include "shared/projects/modEditor.h"

using namespace editortest;

namespace {

class InteTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    ui::EnsureApplication();
    ::unlink(plat::PathJoin(plat::UserConfigFolder(), "inteIndex_type.xml").c_str());
  }
  std::string UserFile() const { return plat::PathJoin(plat::UserConfigFolder(), "inteIndex_type.xml"); }
  ProgramFolder program_;
  testsupport::TempDir dir_;
};

TEST_F(InteTypesTest, FileBytes) {
  struct Case {
    std::vector<std::string> names, keywords;
    std::string bytes;
  };
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<inteindex>\r\n";
  const Case cases[] = {
      {{"(None)"}, {""}, head + "<type></type>\r\n</inteindex>\r\n"},
      {{"(None)", "Slides"},
       {"", "slide,page"},
       head + "<type>\r\n<item>\r\n<name>Slides</name>\r\n<keywords>slide,page</keywords>\r\n</item>\r\n</type>\r\n"
              "</inteindex>\r\n"},
      {{"(None)", "", "A&B"},
       {"", "", "x < y"},
       head + "<type>\r\n<item>\r\n<name></name>\r\n<keywords></keywords>\r\n</item>\r\n<item>\r\n<name>A&amp;B</name>"
              "\r\n<keywords>x &lt; y</keywords>\r\n</item>\r\n</type>\r\n</inteindex>\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(InteTypeXml(c.names, c.keywords), c.bytes);
}

TEST_F(InteTypesTest, WrittenTypesReadBackInOrder) {
  const std::vector<std::string> names = {"(None)", "Same", "Same", "Mixed"};
  const std::vector<std::string> keywords = {"", "a", "b", "intro summary, end ,x"};
  const std::string path = dir_.Write("types.xml", InteTypeXml(names, keywords));
  std::vector<std::string> n, k;
  modEditor::ReadInteTypes(path, n, k);
  EXPECT_EQ(n, names);
  EXPECT_EQ(k, keywords);
}

TEST_F(InteTypesTest, UnreadableFilesGiveNoneAlone) {
  for (const std::string body : {"not xml", "<inteindex/>", "<inteindex><type><item><name>x</name></item></type></inteindex>"}) {
    std::vector<std::string> n, k;
    modEditor::ReadInteTypes(dir_.Write("t.xml", body), n, k);
    EXPECT_EQ(n, (std::vector<std::string>{"(None)"})) << body;
    EXPECT_EQ(k, (std::vector<std::string>{""})) << body;
  }
  std::vector<std::string> n, k;
  modEditor::ReadInteTypes(dir_.File("missing.xml"), n, k);
  EXPECT_EQ(n.size(), 1u);
}

TEST_F(InteTypesTest, DialogAddsEditsRemovesAndStoresInTheUsersFile) {
  program_.dir().Write("inteIndex_type.xml", InteTypeXml({"(None)"}, {""}));
  {
    frmInteType f;
    f.Load();
    EXPECT_EQ(f.cmbType.ListIndex(), 0);
    EXPECT_FALSE(f.txtKeywords.isEnabled());
    EXPECT_FALSE(f.cmdRemove.isEnabled());
    ui::SetDialogScript([](const ui::DialogRequest& r) {
      ui::DialogAnswer a;
      if (r.kind == ui::DialogKind::InputBox) a.path = "Chapters";
      return a;
    });
    f.cmdAdd.click();
    ui::SetDialogScript({});
    EXPECT_EQ(f.cmbType.Text(), "Chapters");
    EXPECT_TRUE(f.txtKeywords.isEnabled());
    f.txtKeywords.SetText("chapter,part");
    f.cmdOK.click();
    EXPECT_FALSE(f.IsLoaded());
  }
  EXPECT_EQ(program_.dir().Read("inteIndex_type.xml"), InteTypeXml({"(None)"}, {""})) << "the program folder stays";
  std::vector<std::string> n, k;
  modEditor::ReadInteTypes(frmInteType::TypesFileToRead(), n, k);
  EXPECT_EQ(n, (std::vector<std::string>{"(None)", "Chapters"}));
  EXPECT_EQ(k, (std::vector<std::string>{"", "chapter,part"}));
  {
    frmInteType f;
    f.Load();
    EXPECT_EQ(f.cmbType.ListIndex(), 1);
    EXPECT_EQ(f.txtKeywords.Text(), "chapter,part");
    f.cmdRemove.click();
    EXPECT_EQ(f.cmbType.ListIndex(), 0);
    f.cmdCancel.click();
  }
  modEditor::ReadInteTypes(frmInteType::TypesFileToRead(), n, k);
  EXPECT_EQ(n.size(), 2u) << "Cancel keeps the file";
}

TEST_F(InteTypesTest, AFailedWriteKeepsTheDialogAndItsChanges) {
  frmInteType f;
  f.Load();
  ui::SetDialogScript([](const ui::DialogRequest& r) {
    ui::DialogAnswer a;
    if (r.kind == ui::DialogKind::InputBox) a.path = "T";
    return a;
  });
  f.cmdAdd.click();
  ui::SetDialogScript({});
  // A folder where the file should be cannot be replaced by it.
  std::filesystem::create_directories(UserFile());
  MessageCapture msgs;
  f.cmdOK.click();
  std::filesystem::remove(UserFile());
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].title, "WriteInteType");
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_EQ(f.TypeNames().size(), 2u);
}

}  // namespace

namespace {

TEST_F(InteTypesTest, CaptionsFitTheirControls) {
  // The installed texts.
  std::string texts;
  ASSERT_TRUE(plat::ReadWholeFile(std::string(BRV_BIN_DIR) + "/res.xml", texts));
  program_.dir().Write("res.xml", texts);
  modLanguage::ResetLanguageFile();
  frmInteType f;
  f.Load();
  f.show();
  for (QWidget* w : {static_cast<QWidget*>(&f.lType), static_cast<QWidget*>(&f.lKeywords),
                     static_cast<QWidget*>(&f.cmdAdd), static_cast<QWidget*>(&f.cmdRemove),
                     static_cast<QWidget*>(&f.cmdOK), static_cast<QWidget*>(&f.cmdCancel)}) {
    const QString text = w->property("text").toString().remove('&');
    EXPECT_FALSE(text.isEmpty()) << w->objectName().toStdString();
    EXPECT_LE(w->fontMetrics().horizontalAdvance(text), w->width() - 4) << text.toStdString();
  }
  const QRect tip = f.lTip.fontMetrics().boundingRect(QRect(0, 0, f.lTip.width(), 1000), Qt::TextWordWrap,
                                                       f.lTip.text());
  EXPECT_LE(tip.height(), f.lTip.height()) << "the hint shows whole";
  for (QWidget* w : {static_cast<QWidget*>(&f.cmdOK), static_cast<QWidget*>(&f.txtKeywords), static_cast<QWidget*>(&f.lTip)})
    EXPECT_TRUE(f.rect().contains(w->geometry())) << w->objectName().toStdString();
}

}  // namespace
