// A page row's page reads its own page folder only: never another folder of
// the project, a path that climbs out, a link out of it, or the network.
#include "shared/pages/page_rule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;
using editorPages::PageFolderOf;
using editorPages::PageRequestAllowed;

TEST(PageRuleTest, OnlyFilesOfTheOwnPageFolderLoad) {
  testsupport::TempDir dir;
  const std::string project = dir.path();
  fs::create_directories(project + "/html1/img");
  fs::create_directories(project + "/html2");
  std::ofstream(project + "/html1/index.html") << "<p>";
  std::ofstream(project + "/html2/secret.txt") << "x";
  std::ofstream(project + "/project.zqp") << "x";
  fs::create_symlink(project + "/html2/secret.txt", project + "/html1/link.txt");
  const std::string folder = PageFolderOf(project, "html1/index.html");
  ASSERT_EQ(folder, project + "/html1");
  const std::string file = "file://" + project;
  const std::pair<std::string, bool> cases[] = {
      {file + "/html1/index.html", true},
      {file + "/html1/img/missing.png", true},
      {file + "/html2/secret.txt", false},
      {file + "/project.zqp", false},
      {file + "/html1/../project.zqp", false},
      {file + "/html1/link.txt", false},
      {"file:///etc/passwd", false},
      {"http://127.0.0.1/x.js", false},
      {"https://example.org/", false},
      {"file://server/share/x.html", false},
      {"data:text/plain,hello", true},
      {"blob:file:///0b5e-4c1d", true},
      {"javascript:alert(1)", false},
      {"about:blank", true},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(PageRequestAllowed(url, folder), allowed) << url;
  EXPECT_FALSE(PageRequestAllowed(file + "/html1/index.html", "")) << "no page folder, no file";
}

TEST(PageRuleTest, ThePageFolderIsTheAddressesFirstFolder) {
  EXPECT_EQ(PageFolderOf("/w", "html3/index.html"), "/w/html3");
  EXPECT_EQ(PageFolderOf("/w", "html3\\zq_attach.html"), "/w/html3");
  EXPECT_EQ(PageFolderOf("/w", "index.html"), "");
  EXPECT_EQ(PageFolderOf("/w", "../x/index.html"), "");
}
