#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "appbase/bindings/advedit_library.h"
#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/bindings/hook_library.h"
#include "appbase/bindings/morlet_library.h"
#include "appbase/bindings/system_sound_library.h"

namespace {

// The tables hold only entry pointers: the indexes of the null ones.
template <class Table>
std::vector<size_t> UnboundEntries(const Table& t) {
  using Entry = void (*)();
  static_assert(sizeof(Table) % sizeof(Entry) == 0);
  std::vector<size_t> missing;
  for (size_t i = 0; i < sizeof(Table) / sizeof(Entry); ++i) {
    Entry e;
    std::memcpy(&e, reinterpret_cast<const char*>(&t) + i * sizeof(Entry), sizeof e);
    if (!e) missing.push_back(i);
  }
  return missing;
}

// Every entry of every table binds from the library built beside the tests:
// a misspelt or dropped export shows here, not as a greyed feature.
TEST(Bindings, EveryEntryBindsFromItsLibrary) {
  EXPECT_TRUE(bindings::CoreLibLoaded());
  EXPECT_EQ(UnboundEntries(bindings::CoreLib()), std::vector<size_t>{});
  EXPECT_EQ(UnboundEntries(bindings::HookLib()), std::vector<size_t>{});
  EXPECT_EQ(UnboundEntries(bindings::SystemSoundLib()), std::vector<size_t>{});
  EXPECT_EQ(UnboundEntries(bindings::AdvEditLib()), std::vector<size_t>{});
  EXPECT_EQ(UnboundEntries(bindings::ConvertLib()), std::vector<size_t>{});
  EXPECT_EQ(UnboundEntries(bindings::MorletLib()), std::vector<size_t>{});
}

int32_t FakeLength(const char*) { return 1234; }

// An override stands for the library for every caller until it is lifted.
TEST(Bindings, OverrideReplacesTheTableUntilLifted) {
  const auto real = bindings::CoreLib().GetLength;
  ASSERT_NE(real, nullptr);
  bindings::CoreLibrary fake;
  fake.GetLength = &FakeLength;
  bindings::OverrideCoreLib(&fake);
  EXPECT_EQ(bindings::CoreLib().GetLength("x"), 1234);
  EXPECT_EQ(bindings::CoreLib().EncoderStart, nullptr) << "the fake table is the whole table";
  bindings::OverrideCoreLib(nullptr);
  EXPECT_EQ(bindings::CoreLib().GetLength, real);
}

}  // namespace
