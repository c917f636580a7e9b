#include "plat/hooks/virtual_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(VirtualKeys, KeysymsMapToTheReceiversCodes) {
  struct Case {
    uint32_t keysym;
    int vk;
  } cases[] = {
      {'a', 65},    {'Z', 90},    {'0', 48},    {'9', 57},    {0xff1b, 27},  {0xff0d, 13},
      {0x0020, 32}, {0xffbe, 112}, {0xffc5, 119}, {0xffc9, 123}, {0xffd5, 135}, {0xffb1, 97},
      {0xffb9, 105}, {0xffe1, 16}, {0xffe3, 17},  {0xff51, 37}, {0xffff, 46},  {0x10000ff, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::hooks::VirtualKeyOfKeysym(c.keysym), c.vk) << std::hex << c.keysym;
  EXPECT_EQ(plat::hooks::KeysymOfF(12), 0xffc9u);
}

}  // namespace
