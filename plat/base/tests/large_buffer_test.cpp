#include "plat/base/large_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

// The kernel's count of this process's anonymous huge pages, in kB.
long AnonHugeKb() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string key;
  long kb = 0;
  while (in >> key) {
    if (key == "AnonHugePages:") {
      in >> kb;
      return kb;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

TEST(LargeBuffer, ZeroedAlignedToHugePagesAndMovable) {
  for (size_t n : {size_t{1}, size_t{4096}, (size_t{2} << 20) + 1, size_t{1920} * 1200 * 4 + 65536}) {
    plat::LargeBuffer b;
    ASSERT_TRUE(b.Allocate(n));
    ASSERT_EQ(b.size(), n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % (size_t{2} << 20), 0u) << n;
    EXPECT_EQ(b.data()[0], 0);
    EXPECT_EQ(b.data()[n - 1], 0);
    std::memset(b.data(), 0xAB, n);  // all of it is ours
    plat::LargeBuffer moved(std::move(b));
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(moved.data()[n - 1], 0xAB);
    // Allocating again gives fresh zeroes.
    ASSERT_TRUE(moved.Allocate(n));
    EXPECT_EQ(moved.data()[n - 1], 0);
  }
  plat::LargeBuffer none;
  EXPECT_TRUE(none.Allocate(0));
  EXPECT_EQ(none.size(), 0u);
}

TEST(LargeBuffer, FirstTouchTakesHugePagesWhereTheKernelOffersThem) {
  auto mode = [](const char* file) {
    std::ifstream in(std::string("/sys/kernel/mm/transparent_hugepage/") + file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string enabled = mode("enabled"), defrag = mode("defrag");
  // Without compaction on fault a fragmented machine may have no free huge page.
  if (enabled.empty() || enabled.find("[never]") != std::string::npos ||
      defrag.find("[never]") != std::string::npos || AnonHugeKb() < 0)
    GTEST_SKIP() << "no transparent huge pages on fault here";
  const long before = AnonHugeKb();
  plat::LargeBuffer b;
  ASSERT_TRUE(b.Allocate(size_t{16} << 20));
  std::memset(b.data(), 1, b.size());
  EXPECT_GE(AnonHugeKb() - before, 2048) << "the buffer was faulted in 4 kB pages";
}

}  // namespace
