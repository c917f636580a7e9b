#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "plat/base/text.h"
#include "plat/base/ticks.h"
#include "plat/msg/msg.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace plat;

constexpr uint32_t kHookMsg = WM_USER + 0x66;

WindowId WaitForWindow(const std::string& title, uint32_t ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    if (WindowId w = FindWindow("", title)) return w;
    Sleep(10);
  }
  return 0;
}

// Finds the bar, posts a hook-style message, then sends text and prints
// what came back.
TEST_CHILD(msg_sender) {
  WindowId w = WaitForWindow("BrivantaWin", 5000);
  if (w == 0) return 2;
  if (!PostMessage(w, kHookMsg, 0x51, -3)) return 3;
  std::u16string text = u"Grüße aus dem Kind";
  COPYDATASTRUCT cds;
  cds.dwData = 77;
  cds.cbData = static_cast<uint32_t>(text.size() * sizeof(char16_t));
  cds.lpData = text.data();
  intptr_t r = 0;
  if (!SendMessageTimeout(w, WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cds), 5000, &r)) return 4;
  std::cout << "result=" << r << std::endl;
  return 0;
}

class Remote : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0755);
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  std::string Folder() const { return dir_.path() + "/Brivanta5"; }
  testsupport::TempDir dir_;
};

TEST_F(Remote, OtherProcessFindsPostsAndSendsCopyData) {
  const auto ui = std::this_thread::get_id();
  std::vector<std::string> log;
  bool offThread = false;
  WindowId bar = CreateWindow("BrivantaBar", "BrivantaWin", [&](WindowId, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
    if (std::this_thread::get_id() != ui) offThread = true;
    if (msg == kHookMsg) {
      log.push_back("hook " + std::to_string(wp) + " " + std::to_string(lp));
      return 0;
    }
    if (msg == WM_COPYDATA) {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      std::u16string s(static_cast<const char16_t*>(cds->lpData), cds->cbData / 2);
      log.push_back("copy " + std::to_string(cds->dwData) + " " + Utf16ToUtf8(s));
      return 1234;
    }
    return 0;
  });
  ASSERT_TRUE(PublishWindow(bar));
  testsupport::Child child;
  ASSERT_TRUE(child.Start("msg_sender"));
  const uint64_t end = GetTickCount64() + 8000;
  Msg m;
  while (log.size() < 2 && GetTickCount64() < end)
    if (GetMessage(&m, 20)) DispatchMessage(m);
  std::string out;
  EXPECT_EQ(child.Wait(&out), 0);
  EXPECT_NE(out.find("result=1234"), std::string::npos) << out;
  ASSERT_EQ(log.size(), 2u);
  // A sent message may overtake a posted one that is still queued.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log[0], "copy 77 Grüße aus dem Kind");
  EXPECT_EQ(log[1], "hook 81 -3");
  EXPECT_FALSE(offThread);
  DestroyWindow(bar);
  EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

// Publishes a window and dies without cleaning up when asked.
TEST_CHILD(msg_vanisher) {
  WindowId w = CreateWindow("Doomed", "VanishingWin", [](WindowId, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
    if (msg == WM_USER + 1) _exit(0);
    return 0;
  });
  if (!PublishWindow(w)) return 2;
  Msg m;
  const uint64_t end = GetTickCount64() + 10000;
  while (GetTickCount64() < end)
    if (GetMessage(&m, 50)) DispatchMessage(m);
  return 3;
}

TEST_F(Remote, SendToVanishedPeerFailsFastAndItsSocketGoes) {
  testsupport::Child child;
  ASSERT_TRUE(child.Start("msg_vanisher"));
  WindowId w = WaitForWindow("VanishingWin", 5000);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(GetClassName(w), "Doomed");
  intptr_t r = 0;
  // The peer dies inside the handler: the send fails instead of hanging.
  uint64_t t0 = GetTickCount64();
  EXPECT_FALSE(SendMessageTimeout(w, WM_USER + 1, 0, 0, 0xFFFFFFFFu, &r));
  EXPECT_LT(GetTickCount64() - t0, 2000u);
  EXPECT_EQ(child.Wait(), 0);
  t0 = GetTickCount64();
  EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
  EXPECT_FALSE(SendMessageTimeout(w, WM_USER, 0, 0, 0xFFFFFFFFu, &r));
  EXPECT_LT(GetTickCount64() - t0, 300u);
  EXPECT_FALSE(IsWindow(w));
  // The dead socket is cleaned up by the next look-up.
  EXPECT_EQ(FindWindow("", "VanishingWin"), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

// Posts to the bar once and reports how long it took.
TEST_CHILD(msg_quick_post) {
  const uint64_t t0 = GetTickCount64();
  WindowId w = WaitForWindow("BrivantaWin", 3000);
  if (w == 0 || !PostMessage(w, kHookMsg, 1, 0)) return 2;
  std::cout << "ms=" << GetTickCount64() - t0 << std::endl;
  return 0;
}

TEST_F(Remote, ASilentPeerDoesNotHoldUpOthers) {
  int got = 0;
  WindowId bar = CreateWindow("BrivantaBar", "BrivantaWin", [&](WindowId, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
    if (msg == kHookMsg) ++got;
    return 0;
  });
  ASSERT_TRUE(PublishWindow(bar));
  std::string sock;
  for (auto& e : std::filesystem::directory_iterator(Folder())) sock = e.path().string();
  // Connected, and never a byte sent.
  int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, sock.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  testsupport::Child child;
  ASSERT_TRUE(child.Start("msg_quick_post"));
  const uint64_t end = GetTickCount64() + 8000;
  Msg m;
  while (got == 0 && GetTickCount64() < end)
    if (GetMessage(&m, 20)) DispatchMessage(m);
  std::string out;
  EXPECT_EQ(child.Wait(&out), 0);
  EXPECT_EQ(got, 1);
  // The request timeout is seconds; a stalled listener would show here.
  ASSERT_EQ(out.rfind("ms=", 0), 0u) << out;
  EXPECT_LT(std::stoi(out.substr(3)), 2000) << out;
  ::close(silent);
  DestroyWindow(bar);
}

// Connects straight to a socket and asks for the window's title; prints
// "reply" when an answer came, "refused" when the connection was closed.
TEST_CHILD(msg_raw_peer) {
  if (args.size() < 2) return 2;
  // Reach the socket from its own folder, so that folders above it that the
  // other user may not pass (a chroot's root made by mktemp is 0700) do not
  // stand in for the peer check.
  const std::filesystem::path sock(args[0]);
  if (::chdir(sock.parent_path().c_str()) != 0) return 7;
  if (args[1] == "nobody") {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 5;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, sock.filename().c_str(), sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 6;
  // An information request as a same-user peer would send it.
  uint32_t req[12] = {0x35565242u, 1};
  if (::send(fd, req, sizeof req, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof req)) {
    std::cout << "refused" << std::endl;
    return 0;
  }
  char buf[256];
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  std::cout << (n > 0 ? "reply" : "refused") << std::endl;
  return 0;
}

TEST_F(Remote, PeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  WindowId w = CreateWindow("Guarded", "GuardedWin", nullptr);
  ASSERT_TRUE(PublishWindow(w));
  std::string sock;
  for (auto& e : std::filesystem::directory_iterator(Folder())) sock = e.path().string();
  ASSERT_FALSE(sock.empty());
  // Open the socket and its folder to the other user, so that only the peer
  // check stands (the child connects from inside the folder).
  ::chmod(Folder().c_str(), 0777);
  ::chmod(sock.c_str(), 0777);
  std::string out;
  EXPECT_EQ(testsupport::RunChild("msg_raw_peer", {sock, "self"}, &out), 0);
  EXPECT_NE(out.find("reply"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(testsupport::RunChild("msg_raw_peer", {sock, "nobody"}, &out), 0);
  EXPECT_NE(out.find("refused"), std::string::npos) << out;
  DestroyWindow(w);
}

}  // namespace
