// The language file shipped in the program folder: every text the programs
// look up without a compiled-in default (or with an empty one) is there.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "appbase/language.h"
#include "plat/base/paths.h"

namespace {

struct Lookup {
  const char* section;
  const char* key;
  // Placeholders the calling code fills in; the text must keep them.
  const char* placeholders[2];
};

// The lookups of the programs and libraries that have no default or an
// empty one (GetLangText calls, the per-form helpers that call it, and the
// keys built from toolbar button names).  Lookups with a default of their
// own are not listed: their default is used when the file lacks them.
const Lookup kWithoutDefault[] = {
    // appbase
    {"frmCommon", "msgFixProjErr", {}},
    {"frmCommon", "msgZqpIndexErr", {}},
    {"frmCommon", "msgZqpDurationErr", {}},
    {"frmCommon", "msgRepairSucceed", {}},
    {"frmCommon", "msgZqpError", {}},
    {"frmCommon", "msgZqpErrorSkip", {}},
    {"frmCommon", "msgDiffRes", {"%s1", "%s2"}},
    {"frmLargeCapSize", "lTitle2", {}},
    {"frmLargeCapSize", "lHighRes2", {}},
    // editor
    {"frmCommon", "msgParentFolderNotExist", {"%s"}},
    {"frmCommon", "msgDeleteFolder", {}},
    {"frmCommon", "msgCreateFolder", {"%s"}},
    {"frmCommon", "msgNeedToUpgrade", {}},
    {"frmCommon", "reEntryWin", {}},
    {"frmNewProject", "quickStart", {}},
    {"frmNewProject", "onlineTutor", {}},
    {"frmNewProject", "msgNoProject", {}},
    {"frmNewProject", "msgDiskSpace", {}},
    {"frmNewProject", "msgReadOnly", {}},
    {"frmNewProjDialog", "ToolbarDesktop", {}},
    {"frmNewProjDialog", "ToolTipBack", {}},
    {"frmNewProjDialog", "ToolTipUp", {}},
    {"frmNewProjDialog", "ToolTipNew", {}},
    {"frmNewProjDialog", "ToolTipView", {}},
    {"frmNewProjDialog", "msgNoFolder", {}},
    {"frmNewProjDialog", "msgExist", {}},
    // recorder
    {"frmCommon", "msgEditing", {}},
    {"frmCommon", "msgAudioErr", {}},
    {"frmCommon", "msgPrepareRecord", {}},
    {"frmCommon", "msgEncoderStop", {}},
    {"frmMainBar", "msgIsSave", {}},
    {"frmMainBar", "msgSaveAsTitle", {}},
    {"frmMainBar", "msgSaveAsFilter", {}},
    {"frmMainBar", "msgSaveAsCurrentProject", {}},
    {"frmMainBar", "msgSaveAsOverwrite", {}},
    {"frmMainBar", "msgDriveType", {"%s"}},
    {"frmMainBar", "msgDriveTypeMove", {}},
    {"frmMainBar", "msgMaxZqSizeOnRecording", {}},
    {"frmMainBar", "msgHideTool", {}},
    {"frmMainBar", "record_tooltip", {}},
    {"frmMainBar", "stop_tooltip", {}},
    {"frmMainBar", "audio_tooltip", {}},
    {"frmMainBar", "webcam_tooltip", {}},
    {"frmMainBar", "selection_tooltip", {}},
    {"frmMainBar", "whiteboard_tooltip", {}},
    {"frmMainBar", "pen_tooltip", {}},
    {"frmMainBar", "cut_tooltip", {}},
    {"frmStatus", "lStatus", {}},
    {"frmProjectPath", "lBrowser", {}},
    {"frmConfig", "msgNoAudio", {}},
    {"frmConfig", "msgGetVolumeError", {}},
    {"frmConfig", "msgImageSize", {}},
    {"frmDevice", "msgDvExists", {}},
    {"frmDevice", "msgNoAudio", {}},
    {"frmDevice", "msgGetVolumeError", {}},
    {"frmVolMsg", "msgLowVolDetect", {}},
    {"frmAreaSetting", "msgOriSizeTooBig", {"%s"}},
    {"frmAbstract", "msgTitle", {}},
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Reads the language file of the build's program folder, not the folder of
// whatever test ran before.
class ShippedResXml : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::OverrideProgramFolder(BRV_PROGRAM_DIR);
    modLanguage::ResetLanguageFile();
  }
  void TearDown() override {
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
  }
};

}  // namespace

TEST_F(ShippedResXml, IsTheSourceTreesFile) {
  const std::string shipped = ReadFile(plat::PathJoin(BRV_PROGRAM_DIR, "res.xml"));
  ASSERT_FALSE(shipped.empty()) << "no res.xml in " << BRV_PROGRAM_DIR;
  EXPECT_EQ(shipped, ReadFile(BRV_SOURCE_RES_XML));
}

TEST_F(ShippedResXml, EveryLookupWithoutDefaultHasAText) {
  for (const Lookup& l : kWithoutDefault) {
    // A default that cannot be a text of the file tells a missing key apart.
    const std::string text = modLanguage::GetLangText(l.section, l.key, "\x01missing");
    EXPECT_NE(text, "\x01missing") << l.section << "/" << l.key << " is not in res.xml";
    EXPECT_FALSE(text.empty()) << l.section << "/" << l.key;
    EXPECT_NE(text.find_first_not_of(" \t\r\n"), std::string::npos) << l.section << "/" << l.key << " is blank";
    EXPECT_EQ(text.find("%p"), std::string::npos) << l.section << "/" << l.key;
    EXPECT_EQ(text.find("\\n"), std::string::npos) << l.section << "/" << l.key;
    for (const char* p : l.placeholders)
      if (p) {
        EXPECT_NE(text.find(p), std::string::npos) << l.section << "/" << l.key << " lacks " << p;
      }
  }
}

TEST_F(ShippedResXml, TextsAreEnglishWithTheProductName) {
  // The new-project dialog keeps its English layout only for this caption.
  EXPECT_EQ(modLanguage::GetLangText("frmNewProjDialog", "ToolbarDesktop"), "Desktop");
  // "%p" becomes the product name and "\n" a line break.
  EXPECT_NE(modLanguage::GetLangText("frmMainBar", "msgSaveAsFilter").find(modLanguage::kProductName),
            std::string::npos);
  EXPECT_NE(modLanguage::GetLangText("frmMainBar", "msgIsSave").find("\r\n"), std::string::npos);
  // The save dialog's filter is "description|patterns" and offers the project files.
  const std::string filter = modLanguage::GetLangText("frmMainBar", "msgSaveAsFilter");
  ASSERT_NE(filter.find('|'), std::string::npos);
  EXPECT_NE(filter.substr(filter.find('|')).find("*.qvm"), std::string::npos);
  // The message box buttons are not left blank by the form localiser.
  for (const char* key : {"cmdOK", "cmdCancel", "cmdYes", "cmdNo", "chkPrompt"})
    EXPECT_FALSE(modLanguage::GetLangText("frmMsgBox", key).empty()) << key;
}
