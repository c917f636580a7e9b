#include <gtest/gtest.h>

#include "appbase/common_text.h"
#include "appbase/globals.h"
#include "appbase/ini_file.h"
#include "appbase/path_history.h"
#include "appbase/project_helpers.h"
#include "appbase/time_text.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/settings/tests/settings_env.h"
#include "temp_dir.h"

TEST(CommonText, UrlsAndHtml) {
  EXPECT_EQ(modGlobal::StripUrlScheme("  https://lms.example.org  "), "lms.example.org");
  EXPECT_TRUE(modGlobal::UseHttps);
  EXPECT_EQ(modGlobal::StripUrlScheme(" http://10.1.2.3:8080 "), "10.1.2.3:8080");
  EXPECT_FALSE(modGlobal::UseHttps);
  modGlobal::UseHttps = true;
  EXPECT_EQ(modGlobal::GetUrlHost("https://lms.example.org/course/1"), "lms.example.org");
  EXPECT_TRUE(modGlobal::UseHttps);  // untouched by GetUrlHost

  EXPECT_EQ(modGlobal::HtmlEncode("a&eqb"), "a=b");
  EXPECT_EQ(modGlobal::HtmlEncode("say \"hi\" & 'bye' <b>"), "say &quot;hi&quot; &amp; &#039;bye&#039; &lt;b&gt;");
  EXPECT_EQ(modGlobal::HtmlEncode("a  b\r\nc"), "a &nbsp;b<br>c");
  EXPECT_EQ(modGlobal::StripTabs("a\tb\vc"), "abc");
}

TEST(CommonText, CommandArgs) {
  const std::string line = "-regpath \"/home/u/My Lectures\" \"/home/u/My Lectures/a b.qvm\"";
  EXPECT_EQ(modGlobal::GetCommandArgOf(line, 1), "-regpath");
  EXPECT_EQ(modGlobal::GetCommandArgOf(line, 2), "/home/u/My Lectures");
  EXPECT_EQ(modGlobal::GetCommandArgOf(line, 3), "/home/u/My Lectures/a b.qvm");
  EXPECT_EQ(modGlobal::GetCommandArgOf(line, 4), "");
  EXPECT_EQ(modGlobal::GetCommandArgOf("  a   \"unterminated b", 2), "unterminated b");
  EXPECT_EQ(modGlobal::GetCommandArgOf("", 1), "");

  char prog[] = "zqeditor", a1[] = "upload", a2[] = "/tmp/x y/p.qvm";
  char* argv[] = {prog, a1, a2, nullptr};
  modGlobal::SetCommandArgs(3, argv);
  EXPECT_EQ(modGlobal::GetCommandArg(1), "upload");
  EXPECT_EQ(modGlobal::GetCommandArg(2), "/tmp/x y/p.qvm");
  EXPECT_EQ(modGlobal::GetCommandArg(3), "");
}

TEST(TimeText, Table) {
  EXPECT_EQ(modGlobal::FormatSeconds(3725), "1:02:05");
  EXPECT_EQ(modGlobal::FormatSeconds(59), "0:00:59");
  EXPECT_EQ(modGlobal::SecToRecTimeStr(5), "0:00:05");
  EXPECT_EQ(modGlobal::SecToRecTimeStr(65), "0:01:05");
  EXPECT_EQ(modGlobal::SecToRecTimeStr(3725), "1:02:05");
  EXPECT_EQ(modGlobal::SecToRecTimeStr(61.5f), "0:01:01.500");
  EXPECT_EQ(modGlobal::TenthsToTimeStr(60), "0:00:06.0");
  EXPECT_EQ(modGlobal::TenthsToTimeStr(12345), "0:20:34.5");
  EXPECT_EQ(modGlobal::TenthsToTimeStr(36000 + 105), "1:00:10.5");
  EXPECT_EQ(modGlobal::SecToTimeStr(3725.47f), "1:02:05.4");
  EXPECT_EQ(modGlobal::SecToTimeStr(0.0f), "0:00:00.0");
}

TEST(TimeText, Dates) {
  EXPECT_EQ(modGlobal::NormalizeDate("2024-03-05 12:00"), "2024/3/5");
  EXPECT_EQ(modGlobal::NormalizeDate("2024/3/5"), "2024/3/5");
  EXPECT_EQ(modGlobal::NormalizeDate("2024 3"), "");
  EXPECT_EQ(modGlobal::NormalizeDate(""), "");
  EXPECT_EQ(modGlobal::NormalizeDate("2023-02-29"), "");
  EXPECT_EQ(modGlobal::NormalizeDate("2024-02-29"), "2024/2/29");
  EXPECT_EQ(modGlobal::NormalizeDate("99999999999-1-1"), "");
  int pos = 3;
  EXPECT_EQ(modGlobal::GetNextNumber("ab12cd345", pos), "12");
  EXPECT_EQ(pos, 3);
  pos = 5;
  EXPECT_EQ(modGlobal::GetNextNumber("ab12cd345", pos), "345");
  EXPECT_EQ(pos, 7);
  pos = 2;
  EXPECT_EQ(modGlobal::GetNextNumber("abc", pos), "");
  EXPECT_EQ(pos, 2);
  std::string today = modGlobal::GetTodayStr();
  EXPECT_EQ(modGlobal::NormalizeDate(today), today);
}

TEST(Heartbeat, TickDiffAndRunningPrograms) {
  EXPECT_EQ(modGlobal::TickDiff(0x7FFFFFF0, 0x10), 31);
  EXPECT_EQ(modGlobal::TickDiff(100, 250), 150);

  ScopedSettingsHome home;
  plat::SettingsStore::Write("tokens\\Brivanta", "touchtime", std::to_string(modGlobal::GetTickCount31()));
  EXPECT_TRUE(modGlobal::IsAppRunning("Brivanta"));
  plat::SettingsStore::Write("tokens\\Brivanta", "touchtime", std::to_string((modGlobal::GetTickCount31() - 61000) & 0x7FFFFFFF));
  EXPECT_FALSE(modGlobal::IsAppRunning("Brivanta"));
  for (const char* bad : {"abc", "", "-5", "99999999999", "1.5"}) {
    plat::SettingsStore::Write("tokens\\PowerPoint", "touchtime", bad);
    EXPECT_FALSE(modGlobal::IsAppRunning("PowerPoint")) << bad;
  }
}

TEST(PathHistory, BackForwardAndLimit) {
  CPathHistory h;
  EXPECT_EQ(h.GetCurrPath(), "");
  EXPECT_EQ(h.GetPrevPath(), "");
  EXPECT_EQ(h.GetNextPath(), "");
  EXPECT_FALSE(h.HasPrev());
  EXPECT_FALSE(h.HasNext());
  h.GotoNext();
  h.GotoPrev();
  EXPECT_EQ(h.Count(), 0);

  h.SetCurrPath("/a");
  h.SetCurrSelItem(3, "x.qvm");
  h.SetCurrPath("/a");  // same folder again: nothing changes
  EXPECT_EQ(h.Count(), 1);
  EXPECT_EQ(h.GetCurrSelIdx(), 3);
  EXPECT_EQ(h.GetCurrSelName(), "x.qvm");

  for (const char* p : {"/b", "/c", "/d", "/e", "/f", "/g"}) h.SetCurrPath(p);
  EXPECT_EQ(h.Count(), 6);
  EXPECT_EQ(h.Current(), 6);
  h.GotoPrev();
  h.GotoPrev();
  EXPECT_EQ(h.GetCurrPath(), "/e");
  EXPECT_EQ(h.GetNextPath(), "/f");
  EXPECT_TRUE(h.HasNext());
  h.SetCurrPath("/new");  // drops /f and /g
  EXPECT_EQ(h.Count(), 5);
  EXPECT_FALSE(h.HasNext());
  EXPECT_EQ(h.GetPrevPath(), "/e");
  for (int i = 0; i < 10; ++i) h.GotoPrev();
  EXPECT_EQ(h.GetCurrPath(), "/b");
  EXPECT_FALSE(h.HasPrev());
}

TEST(IniFile, ReadWriteKeepsOtherLines) {
  testsupport::TempDir dir;
  std::string ini = dir.Write("zq_customize.ini", "; comment\r\n[Upload]\r\nurl = \"lms.example.org\"\r\nurl_lock=1\r\n\r\n[other]\r\nk=v\r\n");
  EXPECT_EQ(modRegINI::ReadIniString("upload", "URL", ini), "lms.example.org");
  EXPECT_EQ(modRegINI::ReadIniString("upload", "first_time", ini), "");
  EXPECT_EQ(modRegINI::ReadIniString("nosuch", "url", dir.File("missing.ini")), "");

  ASSERT_TRUE(modRegINI::WriteIniString("upload", "first_time", "0", ini));
  ASSERT_TRUE(modRegINI::WriteIniString("upload", "url_lock", "0", ini));
  ASSERT_TRUE(modRegINI::WriteIniString("new", "a", "b", ini));
  EXPECT_EQ(dir.Read("zq_customize.ini"),
            "; comment\r\n[Upload]\r\nurl = \"lms.example.org\"\r\nurl_lock=0\r\nfirst_time=0\r\n\r\n[other]\r\nk=v\r\n[new]\r\na=b\r\n");
  // A value cannot smuggle in keys of its own.
  EXPECT_FALSE(modRegINI::WriteIniString("upload", "url", "x\r\n[upload]\r\npassword=p", ini));
  EXPECT_EQ(modRegINI::ReadIniString("upload", "password", ini), "");

  std::string longValue(400, 'v');
  ASSERT_TRUE(modRegINI::WriteIniString("s", "long", longValue, ini));
  EXPECT_EQ(modRegINI::ReadIniString("s", "long", ini), std::string(254, 'v'));
  std::string junk = dir.Write("junk.ini", std::string("\0\xff[=]\n=\n[", 9));
  EXPECT_EQ(modRegINI::ReadIniString("", "", junk), "");
}

TEST(IniFile, KnownFolders) {
  EXPECT_FALSE(modRegINI::GetKnownFolderPath("{FDD39AD0-238F-46AF-ADB4-6C85480369C7}").empty());
  EXPECT_FALSE(modRegINI::GetKnownFolderPath("{62ab5d82-fdc1-4dc3-a9dd-070d1d495d97}").empty());
  EXPECT_EQ(modRegINI::GetKnownFolderPath("not-a-guid"), "");
  EXPECT_EQ(modRegINI::GetKnownFolderPath("{00000000-0000-0000-0000-000000000000}"), "");
}
