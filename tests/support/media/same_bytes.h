#pragma once
// Byte-string comparison for tests that names the first difference instead
// of printing whole media files.
#include <gtest/gtest.h>

#include <string>

namespace zqtest {

inline ::testing::AssertionResult SameBytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size()
                                       << ", first difference at offset " << i;
}

}  // namespace zqtest
