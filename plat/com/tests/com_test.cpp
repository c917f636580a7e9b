#include "plat/com/com.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "plat/base/ticks.h"
#include "plat/com/tests/counter_iface.h"
#include "plat/msg/msg.h"

namespace {

using namespace plat;

class Local : public com::ComObject {};

TEST(Com, CreateByProgIdFromProgramAndLibrary) {
  ASSERT_TRUE(com::RegisterClass("Test.Local", [] { return std::make_unique<Local>(); }));
  com::CreateStatus st;
  EXPECT_NE(com::CreateObjectAs<Local>("Test.Local", &st), nullptr);
  EXPECT_EQ(st, com::CreateStatus::Ok);
  // Asking for an interface the object does not have is refused.
  EXPECT_EQ(com::CreateObjectAs<ICounter>("Test.Local", &st), nullptr);
  EXPECT_EQ(st, com::CreateStatus::Refused);

  ASSERT_TRUE(com::RegisterServer("Fixture.Counter", "libbrv_com_fixture.so"));
  auto c = com::CreateObjectAs<ICounter>("Fixture.Counter", &st);
  ASSERT_NE(c, nullptr) << static_cast<int>(st);
  EXPECT_EQ(c->Next(), 41);

  struct Case {
    const char* progId;
    const char* library;
    com::CreateStatus want;
  } cases[] = {
      {"Nobody.Here", nullptr, com::CreateStatus::NotRegistered},
      {"Missing.Lib", "libno_such_server.so", com::CreateStatus::LibraryMissing},
      {"Wrong.Entry", "libbrv_com_fixture.so", com::CreateStatus::Refused},  // the library makes no such class
  };
  for (const Case& k : cases) {
    if (k.library) com::RegisterServer(k.progId, k.library);
    EXPECT_EQ(com::CreateObject(k.progId, &st), nullptr);
    EXPECT_EQ(st, k.want) << k.progId;
  }
  com::UnregisterClass("Test.Local");
  EXPECT_EQ(com::CreateObject("Test.Local", &st), nullptr);
}

TEST(Com, WorkerEventsFireOnTheHostThreadInOrder) {
  const auto host = std::this_thread::get_id();
  std::vector<int> order;
  bool offThread = false;
  {
    com::EventWindow ev;
    ev.OnEvent = [&](uint32_t msg, uintptr_t wp, intptr_t) {
      if (std::this_thread::get_id() != host) offThread = true;
      order.push_back(static_cast<int>(msg - WM_USER) * 1000 + static_cast<int>(wp));
    };
    std::thread worker([&] {
      for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(ev.Post([&order, &offThread, host, i] {
          if (std::this_thread::get_id() != host) offThread = true;
          order.push_back(i);
        }));
        ASSERT_TRUE(ev.PostEvent(WM_USER + 1, static_cast<uintptr_t>(i), 0));
      }
    });
    worker.join();
    EXPECT_TRUE(order.empty());  // nothing runs until the host pumps
    const uint64_t end = GetTickCount64() + 3000;
    while (order.size() < 100 && GetTickCount64() < end) PumpMessages();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(order[2 * i], i);
      EXPECT_EQ(order[2 * i + 1], 1000 + i);
    }
    EXPECT_FALSE(offThread);
    EXPECT_FALSE(ev.PostEvent(5, 0, 0));  // system message numbers are not events
  }
}

TEST(Com, PostsToAGoneControlFail) {
  auto ev = std::make_unique<com::EventWindow>();
  WindowId h = ev->hWnd();
  bool ran = false;
  ASSERT_TRUE(ev->Post([&] { ran = true; }));
  ev.reset();
  PumpMessages();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
