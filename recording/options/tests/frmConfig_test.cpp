// The options dialog's settings table: what an empty store shows, what Save
// writes and converts, what Cancel leaves alone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>

#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "message_capture.h"
#include "plat/base/paths.h"
#include "plat/base/win_version.h"
#include "plat/settings/settings_store.h"
#include "plat/settings/tests/settings_env.h"
#include "qt_app.h"
#include "recording/options/frmConfig.h"
#include "temp_dir.h"

namespace {

using Values = std::map<std::string, std::string>;

// Every value stored in section "configure".
Values StoredOptions() {
  Values out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(plat::SettingsStore::DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return out;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings_values WHERE section = 'configure'", -1, &st,
                         nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW)
      out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
          reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// A dialog over a project folder without project file or media, loaded
// from the store without opening devices.
struct OptionsFixture {
  ScopedSettingsHome home;
  testsupport::TempDir project;
  MessageCapture boxes;
  std::unique_ptr<recorder::frmConfig> form;
  explicit OptionsFixture(const Values& stored = {}) {
    TestApp();
    for (const auto& [k, v] : stored) plat::SettingsStore::Write("configure", k, v);
    modGlobal::ProjectFolder = project.path();
    modGlobal::MediaFile = project.path() + "/media.zq";
    modGlobal::CurrentProject().videoSize.clear();
  modGlobal::CurrentProject().VideoPreview.clear();
  modGlobal::CurrentProject().PhotoFile.clear();
    form = std::make_unique<recorder::frmConfig>(appbase::ProjectSession::Program());
    form->Load();
    form->tmrInitDevice->SetEnabled(false);
    form->LoadOptions();
    // As after devices were opened: the groups and the form usable.
    for (QWidget* w : std::initializer_list<QWidget*>{form->framePhoto, form->frameVolume, form->frameEXE,
                                                      form->framePPT, form->cmdSave, form->cmdCancel, form.get()})
      w->setEnabled(true);
  }
  ~OptionsFixture() { plat::OverrideWinVersion(0); }
};

TEST(frmConfig, EmptyStoreShowsTheDefaults) {
  OptionsFixture f;
  recorder::frmConfig& d = *f.form;
  for (ui::CheckBox* on : {d.chkEnableHotKey, d.chkLowVolDetect, d.chkEditTitle, d.chkSetVolBefRec, d.chkSldRgnOnly})
    EXPECT_EQ(on->Value(), 1) << on->objectName().toStdString();
  for (ui::CheckBox* off : {d.chkHideTool, d.chkShowToolBarIndicator, d.chkStartPen, d.chkShowRecStatus,
                            d.chkSkipPres, d.chkAutoRecord})
    EXPECT_EQ(off->Value(), 0) << off->objectName().toStdString();
  EXPECT_FALSE(d.chkShowToolBarIndicator->isEnabled());
  // This system takes the newest Windows branch: all three forced on and fixed.
  for (ui::CheckBox* forced : {d.chkHardware, d.chkCloseGlasswit, d.chkLayeredWin}) {
    EXPECT_EQ(forced->Value(), 1) << forced->objectName().toStdString();
    EXPECT_FALSE(forced->isEnabled()) << forced->objectName().toStdString();
  }
  EXPECT_EQ(d.cmbFrameRate->ListIndex(), 2);     // medium
  EXPECT_EQ(d.cmbAudioQuality->ListIndex(), 2);  // normal
  EXPECT_FALSE(d.AudioQualityLocked());
  EXPECT_EQ(d.chkVideo->Value(), 0);  // the project has no camera size
  EXPECT_TRUE(f.boxes.shown.empty());
}

TEST(frmConfig, SaveWritesExactlyTheTableKeys) {
  OptionsFixture f;
  f.form->AudioSelection.name = "Sine microphone";
  EXPECT_EQ(f.form->SaveOptions(), "");
  const Values expected = {
      {"audioDevice", "Sine microphone"},
      {"videoDevice", ""},
      {"chkLowVolDetect", "1"},
      {"chkEditTitle", "1"},
      {"chkEnableHotKey", "1"},
      {"chkHideTool", "0"},
      {"chkShowToolBarIndicator", "0"},
      {"chkSetVolBefRec", "1"},
      {"chkHardware", "1"},
      {"chkLayeredWin", "1"},
      {"chkStartPen", "0"},
      {"chkShowRecStatus", "0"},
      {"chkSkipPres", "0"},
      {"chkAutoRecord", "0"},
      {"chkSldRgnOnly", "1"},
      {"frameRateLevel", "medium"},
      {"audioBitrate", "32"},
  };
  EXPECT_EQ(StoredOptions(), expected);  // no project file: no videoSize
}

TEST(frmConfig, StoredValuesAreConvertedBothWays) {
  struct Case {
    Values stored;
    Values saved;  // keys Save must write so; "" = must not write it
  } cases[] = {
      {{{"frameRateLevel", "high"}, {"audioBitrate", "96"}}, {{"frameRateLevel", "high"}, {"audioBitrate", "96"}}},
      {{{"audioBitrate", "64"}}, {{"audioBitrate", "64"}}},
      {{{"audioBitrate", "48"}}, {{"audioBitrate", "32"}}},
      // A word that is none of the four leaves the list unselected: not written.
      {{{"frameRateLevel", "fast"}}, {{"frameRateLevel", "fast"}}},
      // Not a number: that step fails and the list stays as it was.
      {{{"audioBitrate", "lots"}}, {{"audioBitrate", "lots"}}},
      {{{"chkEditTitle", "x"}, {"chkHideTool", "1"}, {"chkShowToolBarIndicator", "1"}},
       {{"chkEditTitle", "0"}, {"chkHideTool", "1"}, {"chkShowToolBarIndicator", "1"}}},  // design: unchecked
      {{{"chkLowVolDetect", "0"}, {"chkSldRgnOnly", "0"}, {"chkAutoRecord", "1"}},
       {{"chkLowVolDetect", "0"}, {"chkSldRgnOnly", "0"}, {"chkAutoRecord", "1"}}},
  };
  for (const Case& c : cases) {
    OptionsFixture f(c.stored);
    EXPECT_EQ(f.form->SaveOptions(), "");
    const Values now = StoredOptions();
    for (const auto& [k, v] : c.saved) {
      auto it = now.find(k);
      ASSERT_NE(it, now.end()) << k;
      EXPECT_EQ(it->second, v) << k;
    }
  }
}

TEST(frmConfig, HideToolDecidesTheIndicatorOption) {
  OptionsFixture f(Values{{"chkHideTool", "1"}});
  EXPECT_TRUE(f.form->chkShowToolBarIndicator->isEnabled());
  f.form->chkHideTool->SetValue(0);
  EXPECT_FALSE(f.form->chkShowToolBarIndicator->isEnabled());
}

TEST(frmConfig, CancelWritesNothing) {
  OptionsFixture f(Values{{"chkHideTool", "1"}});
  f.form->chkEditTitle->SetValue(0);
  f.form->cmbFrameRate->SetListIndex(0);
  const Values before = StoredOptions();
  f.form->cmdCancel_Click();
  EXPECT_FALSE(f.form->IsLoaded());
  EXPECT_EQ(StoredOptions(), before);
}

TEST(frmConfig, LayeredCaptureIsStoredOffWhileCompositionStaysOn) {
  plat::OverrideWinVersion(61);
  OptionsFixture f(Values{{"chkLayeredWin", "1"}});
  EXPECT_FALSE(f.form->chkHardware->isEnabled());
  EXPECT_EQ(f.form->chkHardware->Value(), 0);
  // Without the composition service the switch stays checked and fixed.
  EXPECT_EQ(f.form->chkCloseGlasswit->Value(), 1);
  EXPECT_FALSE(f.form->chkCloseGlasswit->isEnabled());
  EXPECT_EQ(StoredOptions().count("GlasswitState"), 0u);
  f.form->IgnoreThemeClick = true;
  f.form->chkCloseGlasswit->SetValue(0);
  EXPECT_EQ(f.form->chkLayeredWin->Value(), 1);
  EXPECT_EQ(f.form->SaveOptions(), "");
  EXPECT_EQ(StoredOptions().at("chkLayeredWin"), "0");
  EXPECT_EQ(StoredOptions().at("chkHardware"), "0");
}

TEST(frmConfig, CompositionSwitchRunsGlasswitFromTheProgramFolder) {
  plat::OverrideWinVersion(61);
  OptionsFixture f;
  plat::OverrideProgramFolder(BRV_BIN_DIR);
  f.form->chkCloseGlasswit->setEnabled(true);
  f.form->chkLayeredWin->SetValue(1);
  f.form->chkCloseGlasswit->SetValue(0);  // composition on again
  EXPECT_EQ(plat::SettingsStore::Read("configure", "GlasswitState"), "1");
  EXPECT_EQ(f.form->chkLayeredWin->Value(), 1);
  EXPECT_FALSE(f.form->chkLayeredWin->isEnabled());
  f.form->chkCloseGlasswit->SetValue(1);  // and off
  EXPECT_EQ(plat::SettingsStore::Read("configure", "GlasswitState"), "0");
  EXPECT_TRUE(f.form->chkLayeredWin->isEnabled());
  EXPECT_EQ(f.form->chkLayeredWin->Value(), 0);
  ASSERT_EQ(f.boxes.shown.size(), 2u);
  EXPECT_EQ(f.boxes.shown[1].text, "Change Glasswit State successfully!");

  // Without the program the state stays and the click is undone once.
  plat::OverrideProgramFolder(f.project.path());
  f.form->chkCloseGlasswit->SetValue(0);
  EXPECT_EQ(f.form->chkCloseGlasswit->Value(), 1);
  ASSERT_EQ(f.boxes.shown.size(), 3u);
  EXPECT_EQ(f.boxes.shown[2].text, "Glasswit failed to start");
  plat::OverrideProgramFolder("");
}

}  // namespace
