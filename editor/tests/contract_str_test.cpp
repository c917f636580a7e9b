#include "appbase/contract_str.h"

#include <gtest/gtest.h>

namespace {

int CharWidth(const std::string& s) { return static_cast<int>(s.size()); }

TEST(ContractPath, DropsMiddleFoldersUntilItFits) {
  const std::string path = "/home/user/Documents/Quorvel/20240105_101500.qvm";
  struct Case {
    int maxLen;
    std::string expected;
  };
  const Case cases[] = {
      {100, path},
      {static_cast<int>(path.size()), path},
      {47, "/.../user/Documents/Quorvel/20240105_101500.qvm"},
      {46, "/.../Documents/Quorvel/20240105_101500.qvm"},
      {32, "/.../Quorvel/20240105_101500.qvm"},
      {31, "/.../20240105_101500.qvm"},
      {5, "/.../20240105_101500.qvm"},  // still too wide: the last text built
  };
  for (const Case& c : cases) EXPECT_EQ(editor::ContractPath(path, c.maxLen, CharWidth), c.expected) << c.maxLen;
}

TEST(ContractPath, FewSeparatorsAreNeverShortened) {
  EXPECT_EQ(editor::ContractPath("averyveryverylongname.qvm", 3, CharWidth), "averyveryverylongname.qvm");
  EXPECT_EQ(editor::ContractPath("folder/averyverylongname.qvm", 3, CharWidth), "folder/averyverylongname.qvm");
  EXPECT_EQ(editor::ContractPath("C:\\Users\\x\\a.qvm", 10, CharWidth), "C:/.../a.qvm");
}

}  // namespace
