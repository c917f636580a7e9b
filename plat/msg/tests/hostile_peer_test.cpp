// Published windows against peers that lie, stall or flood: the window's
// process stays small and answers, and callers never wait past the deadline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "plat/base/ticks.h"
#include "plat/msg/msg.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace plat;

// The request a caller writes: what any program of this user could send.
struct RawReq {
  uint32_t magic = 0x35565242u;
  uint32_t kind = 0;
  uint32_t msg = 0;
  uint32_t hasData = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  uint64_t dwData = 0;
  uint32_t dataLen = 0;
  uint32_t pad = 0;
};
static_assert(sizeof(RawReq) == 48);
constexpr uint32_t kInfo = 1, kPost = 2, kSend = 3;

int ConnectRaw(const std::string& path, bool nonBlocking) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendRaw(int fd, const void* p, size_t n) {
  return ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(n);
}

// The address sanitizer keeps freed blocks (256 MiB of them) in quarantine.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kRssGrowthLimitKb = (256u + 256u) * 1024;
#else
constexpr size_t kRssGrowthLimitKb = 256u * 1024;
#endif

size_t RssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  return 0;
}

WindowId WaitForWindow(const std::string& title, uint32_t ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    if (WindowId w = FindWindow("", title)) return w;
    Sleep(10);
  }
  return 0;
}

// Runs the calling thread's messages until done() or the time is up.
template <class F>
void PumpUntil(F done, uint32_t maxMs) {
  const uint64_t end = GetTickCount64() + maxMs;
  Msg m;
  while (!done() && GetTickCount64() < end)
    if (GetMessage(&m, 10)) DispatchMessage(m);
}

class HostilePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0755);
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  std::string Folder() const { return dir_.path() + "/Brivanta5"; }
  std::string SocketOf() const {
    std::string sock;
    for (auto& e : std::filesystem::directory_iterator(Folder())) sock = e.path().string();
    return sock;
  }
  testsupport::TempDir dir_;
};

constexpr intptr_t kForged = 0x4141414141;

TEST_F(HostilePeer, CopyDataWithoutDataReachesTheProcedureAsAStructureOfNoBytes) {
  struct Seen {
    bool got = false;
    intptr_t lParam = 0;
    uint32_t cbData = 99;
    const void* lpData = &kForged;
    uintptr_t dwData = 0;
  } seen;
  WindowId w = CreateWindow("Victim", "VictimWin", [&](WindowId, uint32_t msg, uintptr_t, intptr_t lp) -> intptr_t {
    if (msg != WM_COPYDATA) return 0;
    seen.got = true;
    seen.lParam = lp;
    if (lp == kForged) return 0;  // today's fault: the peer's value as a pointer
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    seen.cbData = cds->cbData;
    seen.lpData = cds->lpData;
    seen.dwData = cds->dwData;
    return 5;
  });
  ASSERT_TRUE(PublishWindow(w));
  std::atomic<int64_t> answer{-1};
  std::thread peer([&, sock = SocketOf()] {
    int fd = ConnectRaw(sock, false);
    RawReq r;
    r.kind = kSend;
    r.msg = WM_COPYDATA;
    r.lParam = kForged;
    r.dwData = 9;
    if (fd < 0 || !SendRaw(fd, &r, sizeof r)) return;
    char rep[24];
    if (::recv(fd, rep, sizeof rep, MSG_WAITALL) == sizeof rep) {
      int64_t res;
      std::memcpy(&res, rep + 8, sizeof res);
      answer = res;
    }
    ::close(fd);
  });
  PumpUntil([&] { return answer != -1; }, 5000);
  peer.join();
  ASSERT_TRUE(seen.got);
  EXPECT_NE(seen.lParam, kForged);
  EXPECT_EQ(seen.cbData, 0u);
  EXPECT_EQ(seen.lpData, nullptr);
  EXPECT_EQ(seen.dwData, 9u);
  EXPECT_EQ(answer, 5);
  DestroyWindow(w);
}

TEST_F(HostilePeer, FolderOthersMayEnterIsNotUsed) {
  WindowId w = CreateWindow("Open", "OpenWin", nullptr);
  ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
  ASSERT_EQ(::chmod(Folder().c_str(), 0733), 0);  // others may plant sockets
  EXPECT_FALSE(PublishWindow(w));
  EXPECT_TRUE(std::filesystem::is_empty(Folder()));
  ASSERT_EQ(::chmod(Folder().c_str(), 0700), 0);
  EXPECT_TRUE(PublishWindow(w));
  DestroyWindow(w);
}

// Publishes a window and answers until told to end.
TEST_CHILD(msg_stuck_window) {
  WindowId w = CreateWindow("Stuck", "StuckWin", nullptr);
  if (!PublishWindow(w)) return 2;
  std::cout << "ready" << std::endl;
  Msg m;
  const uint64_t end = GetTickCount64() + 30000;
  while (GetTickCount64() < end)
    if (GetMessage(&m, 50)) DispatchMessage(m);
  return 0;
}

TEST_F(HostilePeer, StuckPeerCostsALookUpNoMoreThanItsDeadline) {
  testsupport::Child child;
  ASSERT_TRUE(child.Start("msg_stuck_window"));
  WindowId w = WaitForWindow("StuckWin", 5000);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(PostMessage(w, WM_USER, 0, 0));
  // Stopped, its socket listens and never accepts.
  ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
  // The stop arrives a moment after kill returns; until then it still answers.
  for (int i = 0; i < 500; ++i) {
    std::ifstream st("/proc/" + std::to_string(child.pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(st)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T') break;
    Sleep(2);
  }
  const std::string sock = SocketOf();
  auto timed = [](const char* what, auto call) {
    const uint64_t t0 = GetTickCount64();
    call();
    const uint64_t took = GetTickCount64() - t0;
    EXPECT_LT(took, 1600u) << what;
  };
  timed("PostMessage", [&] { EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0)); });
  timed("GetWindowText", [&] { EXPECT_EQ(GetWindowText(w), ""); });
  timed("FindWindow", [&] { EXPECT_EQ(FindWindow("", "StuckWin"), 0u); });
  // Then with its backlog full, where a blocking connect would wait for good.
  std::vector<int> filler;
  for (int i = 0; i < 4096; ++i) {
    int fd = ConnectRaw(sock, true);
    if (fd < 0) break;
    filler.push_back(fd);
  }
  EXPECT_LT(filler.size(), 4096u);
  timed("IsWindow", [&] { EXPECT_FALSE(IsWindow(w)); });
  timed("FindWindow", [&] { EXPECT_EQ(FindWindow("Stuck", ""), 0u); });
  intptr_t r = 0;
  timed("SendMessageTimeout", [&] { EXPECT_FALSE(SendMessageTimeout(w, WM_USER, 0, 0, 300, &r)); });
  for (int fd : filler) ::close(fd);
  ::kill(child.pid(), SIGKILL);
  child.Wait();
}

// Floods the socket for a few seconds with what a hostile program of the
// same user might send; never blocks itself.
TEST_CHILD(msg_flood) {
  if (args.size() < 2) return 2;
  const std::string sock = args[0];
  const uint64_t end = GetTickCount64() + std::stoul(args[1]);
  std::vector<int> held;
  uint64_t n = 0;
  while (GetTickCount64() < end) {
    for (int i = 0; i < 40; ++i, ++n) {
      int fd = ConnectRaw(sock, true);
      if (fd < 0) continue;
      RawReq r;
      switch (n % 8) {
        case 0:  // connects and says nothing
          break;
        case 1:  // announces the largest copy and sends none of it
          r.kind = kSend, r.msg = WM_COPYDATA, r.hasData = 1, r.dataLen = 64u << 20;
          SendRaw(fd, &r, sizeof r);
          break;
        case 2:  // a bad magic
          r.magic = 0xDEADBEEF;
          SendRaw(fd, &r, sizeof r);
          break;
        case 3:  // copy data without data, a forged pointer
          r.kind = kSend, r.msg = WM_COPYDATA, r.lParam = kForged;
          SendRaw(fd, &r, sizeof r);
          break;
        case 4:  // half a header
          r.kind = kInfo;
          SendRaw(fd, &r, 20);
          break;
        case 5:  // an information request that claims data
          r.kind = kInfo, r.dataLen = 1u << 20;
          SendRaw(fd, &r, sizeof r);
          break;
        case 6:  // a burst of posts
          r.kind = kPost, r.msg = WM_USER + 3;
          SendRaw(fd, &r, sizeof r);
          break;
        case 7: {  // a copy that does arrive, 1 MiB
          r.kind = kSend, r.msg = WM_COPYDATA, r.hasData = 1, r.dataLen = 1u << 20;
          std::vector<char> all(sizeof r + r.dataLen, 'z');
          std::memcpy(all.data(), &r, sizeof r);
          SendRaw(fd, all.data(), all.size());
          break;
        }
      }
      held.push_back(fd);
    }
    // Let half go, keep the rest hanging.
    while (held.size() > 200) {
      ::close(held.front());
      held.erase(held.begin());
    }
    Sleep(10);
  }
  for (int fd : held) ::close(fd);
  std::cout << "connections=" << n << std::endl;
  return 0;
}

// Meanwhile finds, posts to and sends to the window as the suite's programs
// do; prints the slowest call and the failures.
TEST_CHILD(msg_prober) {
  const uint64_t end = GetTickCount64() + std::stoul(args.at(0));
  uint64_t slowest = 0, calls = 0, failures = 0;
  while (GetTickCount64() < end) {
    const uint64_t t0 = GetTickCount64();
    WindowId w = FindWindow("", "BrivantaWin");
    intptr_t r = 0;
    bool ok = w != 0 && PostMessage(w, WM_USER + 4, 1, 2) && SendMessageTimeout(w, WM_USER + 5, 0, 0, 1000, &r) &&
              r == 77;
    const uint64_t took = GetTickCount64() - t0;
    slowest = std::max(slowest, took);
    ++calls;
    if (!ok) ++failures;
    Sleep(20);
  }
  std::cout << "calls=" << calls << " failures=" << failures << " slowest=" << slowest << std::endl;
  return 0;
}

TEST_F(HostilePeer, FloodLeavesTheWindowAnsweringAndItsProcessSmall) {
  size_t copies = 0, badCopies = 0;
  WindowId bar = CreateWindow("BrivantaBar", "BrivantaWin", [&](WindowId, uint32_t msg, uintptr_t, intptr_t lp) -> intptr_t {
    if (msg == WM_COPYDATA) {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      ++copies;
      if (lp == kForged || (cds->cbData != 0 && cds->cbData != (1u << 20))) ++badCopies;
      return 1;
    }
    return msg == WM_USER + 5 ? 77 : 0;
  });
  ASSERT_TRUE(PublishWindow(bar));
  const size_t rssBefore = RssKb();
  testsupport::Child flood, prober;
  ASSERT_TRUE(flood.Start("msg_flood", {SocketOf(), "3000"}));
  ASSERT_TRUE(prober.Start("msg_prober", {"3000"}));
  size_t rssMax = rssBefore;
  const uint64_t end = GetTickCount64() + 3500;
  Msg m;
  while (GetTickCount64() < end) {
    if (GetMessage(&m, 10)) DispatchMessage(m);
    rssMax = std::max(rssMax, RssKb());
  }
  std::string floodOut, probeOut;
  EXPECT_EQ(flood.Wait(&floodOut), 0);
  EXPECT_EQ(prober.Wait(&probeOut), 0);
  std::cout << floodOut << probeOut << "rss growth kB=" << rssMax - rssBefore << std::endl;
  EXPECT_NE(floodOut.find("connections="), std::string::npos);
  ASSERT_NE(probeOut.find("failures=0 "), std::string::npos) << probeOut;
  const size_t slowest = std::stoul(probeOut.substr(probeOut.find("slowest=") + 8));
  EXPECT_LT(slowest, 1000u) << probeOut;
  EXPECT_GT(copies, 0u);
  EXPECT_EQ(badCopies, 0u);
  // What all peers may hold is bounded well below what they announced.
  EXPECT_LT(rssMax - rssBefore, kRssGrowthLimitKb) << "kB";
  DestroyWindow(bar);
}

}  // namespace
