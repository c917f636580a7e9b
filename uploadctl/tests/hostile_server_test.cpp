// Servers that drip or never answer: a control's exchange ends within its
// deadline or when the control is released, holds no other control back,
// and the video-site calls leave the host's thread handling its messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "loopback_server.h"
#include "norv_host.h"
#include "plat/base/ticks.h"
#include "plat/msg/msg.h"
#include "test_content_site.h"
#include "uploadctl/video_site.h"

namespace {

using namespace norvtest;
using testsupport::LoopbackServer;
using testsupport::SeenRequest;
using testsupport::ServerConnection;
using uploadctl::Inorv2;

int64_t ElapsedMs(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

// A reply head, then one byte every gapMs: the stall limit never trips.
// Notes when the client went away.
struct Dripper {
  LoopbackServer server;
  std::atomic<bool> peerGone{false};
  bool Start(int gapMs) {
    return server.Start([this, gapMs](const SeenRequest&, ServerConnection& c) {
      bool up = c.Send("HTTP/1.0 200 OK\r\n\r\n<");
      for (int i = 0; up && i < 200 && !c.stopping(); ++i) {
        plat::Sleep(static_cast<uint32_t>(gapMs));
        up = c.Send("x");
      }
      if (!up) peerGone = true;
    });
  }
};

TEST(HostileServer, QueryOnADrippingServerHoldsNoOtherControlAndEndsWithIt) {
  IsolatedSettings settings;
  Dripper drip;
  ASSERT_TRUE(drip.Start(200));
  ContentSite site;
  ASSERT_TRUE(site.Start());
  Events eventsA, eventsB;
  auto a = MakeControl<Inorv2>(uploadctl::kNorv2ProgId, "libzqnorv2.so");
  auto b = MakeControl<Inorv2>(uploadctl::kNorv2ProgId, "libzqnorv2.so");
  ASSERT_TRUE(a && b);
  a->Advise(&eventsA);
  b->Advise(&eventsB);
  a->GetFolder(drip.server.Url("/norv/getfolder/").c_str(), "teacher", "pw", "");
  ASSERT_TRUE(PumpUntil([&] { return !drip.server.Requests().empty(); }));

  // Another control's query does not wait for the first one's server.
  const auto t0 = std::chrono::steady_clock::now();
  b->getVersion(site.Url("/norv/getVersion/?app=7").c_str());
  ASSERT_TRUE(PumpUntil([&] { return eventsB.version > 0; }));
  EXPECT_LT(ElapsedMs(t0), 5000);
  EXPECT_EQ(eventsA.folder, 0);

  // Releasing the first control ends its exchange.
  a->Unadvise(&eventsA);
  a.reset();
  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_TRUE(PumpUntil([&] { return drip.peerGone.load(); }));
  EXPECT_LT(ElapsedMs(t1), 3000);
  b->Unadvise(&eventsB);
}

// A byte every two seconds: the query ends with an error reply well before
// the server would have finished (200 bytes, 400 s).
TEST(HostileServer, DrippingQueryEndsWithinItsDeadline) {
  IsolatedSettings settings;
  Dripper drip;
  ASSERT_TRUE(drip.Start(2000));
  Events events;
  auto ctl = MakeControl<Inorv2>(uploadctl::kNorv2ProgId, "libzqnorv2.so");
  ASSERT_NE(ctl, nullptr);
  ctl->Advise(&events);
  const auto t0 = std::chrono::steady_clock::now();
  ctl->GetFolder(drip.server.Url("/norv/getfolder/").c_str(), "teacher", "pw", "");
  const uint64_t until = plat::GetTickCount64() + 40000;
  while (events.folder == 0 && plat::GetTickCount64() < until) {
    plat::PumpMessages();
    plat::Sleep(5);
  }
  ASSERT_EQ(events.folder, 1);
  EXPECT_LT(ElapsedMs(t0), 30000);
  std::string r;
  ctl->get_Response(&r);
  EXPECT_NE(r.find("<errInfo>0</errInfo>"), std::string::npos) << r;
  ctl->Unadvise(&events);
}

// The category list from a dripping server: the call ends by its deadline
// with no reply, and meanwhile the calling thread still handles its messages.
TEST(HostileServer, CategoryCallKeepsTheHostThreadResponsive) {
  IsolatedSettings settings;
  Dripper drip;
  ASSERT_TRUE(drip.Start(2000));
  ASSERT_TRUE(plat::SettingsStore::Write(uploadctl::kVideoSiteSection, uploadctl::kCategoriesUrlKey,
                                         drip.server.Url("/schemas/2007/categories.cat")));
  auto ctl = MakeControl<Inorv2>(uploadctl::kNorv2ProgId, "libzqnorv2.so");
  ASSERT_NE(ctl, nullptr);
  std::atomic<bool> inCall{false};
  int handledInCall = 0;
  const plat::WindowId w = plat::CreateWindow("norv-test-host", "", [&](plat::WindowId, uint32_t m, uintptr_t, intptr_t) {
    if (m == plat::WM_USER + 7 && inCall.load()) ++handledInCall;
    return intptr_t{0};
  });
  std::thread poster([&] {
    for (int i = 0; i < 20; ++i) {
      plat::Sleep(500);
      plat::PostMessage(w, plat::WM_USER + 7, 0, 0);
    }
  });
  std::string cats = "unchanged";
  int32_t exec = 0;
  inCall = true;
  const auto t0 = std::chrono::steady_clock::now();
  ctl->GetYouTubeCategoryList(&cats);
  const int64_t ms = ElapsedMs(t0);
  inCall = false;
  poster.join();
  ctl->get_ExecStatus(&exec);
  EXPECT_EQ(exec, uploadctl::kExecNoReply);
  EXPECT_EQ(cats, "");
  EXPECT_LT(ms, 30000);
  EXPECT_GE(handledInCall, 3);
  plat::DestroyWindow(w);
}

}  // namespace
