#include "plat/base/handoff_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "plat/base/job_thread.h"

// A closed queue still hands out what it holds, in order, through a full
// queue that made the producer wait.
TEST(HandoffQueue, CloseDeliversEverythingInOrder) {
  plat::HandoffQueue<int> q(2);
  std::vector<int> got;
  plat::JobThread consumer;
  ASSERT_TRUE(consumer.Start("consumer", [&] {
    while (auto v = q.Pop()) got.push_back(*v);
  }));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(q.Push(i));
  q.Close();
  consumer.Join();
  ASSERT_EQ(got.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[i], i);
  EXPECT_FALSE(q.Push(100));  // nothing goes in after the close
}

// A consumer that gives up releases a producer waiting on a full queue, and
// a producer that gives up releases a consumer waiting on an empty one.
TEST(HandoffQueue, CancelReleasesTheWaitingSide) {
  {
    plat::HandoffQueue<int> q(1);
    ASSERT_TRUE(q.Push(1));
    std::atomic<bool> refused{false};
    plat::JobThread producer;
    ASSERT_TRUE(producer.Start("producer", [&] { refused = !q.Push(2); }));
    q.Cancel();
    producer.Join();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(q.Pop().has_value());  // what was queued is dropped
  }
  {
    plat::HandoffQueue<int> q(4);
    std::atomic<bool> empty{false};
    plat::JobThread consumer;
    ASSERT_TRUE(consumer.Start("consumer", [&] { empty = !q.Pop().has_value(); }));
    q.Cancel();
    consumer.Join();
    EXPECT_TRUE(empty);
  }
}
