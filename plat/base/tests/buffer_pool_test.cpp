#include "plat/base/buffer_pool.h"

#include <gtest/gtest.h>

#include <thread>

#include "plat/base/handoff_queue.h"

namespace {

TEST(BufferPool, ABufferIsReusedOnlyOnceEveryHolderHasLetGo) {
  plat::BufferPool pool;
  auto first = pool.Take(16);
  EXPECT_EQ(first->size(), 16u);
  EXPECT_EQ((*first)[7], 0);
  const uint8_t* firstBytes = first->data();
  auto copy = first;  // a picture queued twice is the same buffer twice
  first.reset();
  auto second = pool.Take(16);
  EXPECT_NE(second->data(), firstBytes) << "handed out while still held";
  (*copy)[3] = 9;
  copy.reset();
  EXPECT_EQ(pool.FreeCount(), 1u);
  auto third = pool.Take(16);
  EXPECT_EQ(third->data(), firstBytes);
  EXPECT_EQ((*third)[3], 9) << "a reused buffer keeps its bytes: the caller overwrites them";
  EXPECT_EQ(pool.FreeCount(), 0u);
}

TEST(BufferPool, BuffersStillLentWhenThePoolGoesAreFreedSafely) {
  plat::BufferPool::Buffer lent;
  {
    plat::BufferPool pool;
    lent = pool.Take(64);
    pool.Clear();
  }
  (*lent)[63] = 1;  // the sanitizers see a use after free here if the pool took it
  lent.reset();
}

// A writer thread reads each buffer after the producer filled it; the
// producer refills buffers as they come back.  Under the thread sanitizer a
// reuse that is not ordered after the last read shows as a race.
TEST(BufferPool, BuffersComeBackFromAnotherThreadInOrderForTheirNextUse) {
  plat::BufferPool pool;
  plat::HandoffQueue<plat::BufferPool::Buffer> queue(4);
  uint64_t sum = 0;
  std::thread reader([&] {
    while (auto b = queue.Pop()) sum += (**b)[0] + (**b)[4095];
  });
  uint64_t expected = 0;
  for (int i = 0; i < 2000; ++i) {
    auto b = pool.Take(4096);
    (*b)[0] = static_cast<uint8_t>(i);
    (*b)[4095] = static_cast<uint8_t>(i >> 3);
    expected += static_cast<uint8_t>(i) + static_cast<uint8_t>(i >> 3);
    queue.Push(std::move(b));
  }
  queue.Close();
  reader.join();
  EXPECT_EQ(sum, expected);
  EXPECT_LE(pool.FreeCount(), 6u) << "buffers were made instead of reused";
}

}  // namespace
