#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "media_builder.h"

namespace {

// The test checker must itself catch the faults later tests rely on it for.
TEST(MediaChecker, NamesTheFirstBrokenRule) {
  const std::string good = zqtest::Recording({}).Build();
  ASSERT_EQ(zqtest::FirstBrokenRule(good), "");
  auto header = [](std::string& b) { return reinterpret_cast<ZQ_Header*>(b.data()); };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* expect;
  } cases[] = {
      {"cut", [](std::string& b) { b.resize(4000); }, "file shorter than the header"},
      {"end", [&](std::string& b) { header(b)->endOfData += 1; }, "endOfData outside the file"},
      {"tag", [](std::string& b) { b[4096] = 0x42; }, "unknown tag at 4096"},
      {"gap", [&](std::string& b) { header(b)->index[1].offset += 1; }, "key frame at"},
      {"size", [&](std::string& b) { header(b)->index[2].width = 3; }, "index entry 3 does not match"},
      {"delimiter", [&](std::string& b) { b[header(b)->endOfData - 3] = 0; }, "no delimiter"},
      {"extend", [&](std::string& b) { header(b)->extendSize = 8; }, "extendSize does not reach"},
  };
  for (const Case& c : cases) {
    std::string b = good;
    c.damage(b);
    EXPECT_EQ(zqtest::FirstBrokenRule(b).rfind(c.expect, 0), 0u)
        << c.what << ": " << zqtest::FirstBrokenRule(b);
  }
}

}  // namespace
