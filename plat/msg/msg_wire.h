#pragma once
// What published windows and their callers say over a window's socket: one
// request and one reply per connection, and the limits both sides keep.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::msgimpl::wire {

constexpr uint32_t kMagic = 0x35565242;  // "BRV5"
// A WM_COPYDATA larger than this is refused.
constexpr uint32_t kMaxData = 64u << 20;
// Replies carry a class and a title at most.
constexpr uint32_t kMaxReplyData = 64u << 10;
// Connect, request and reply of a look-up or post, all together: a dead or
// stuck peer costs a caller no more than this.
constexpr int kPeerDeadlineMs = 1000;

enum Kind : uint32_t { kInfo = 1, kPost = 2, kSend = 3 };

struct ReqHdr {
  uint32_t magic;
  uint32_t kind;
  uint32_t msg;
  uint32_t hasData;
  uint64_t wParam;
  int64_t lParam;
  uint64_t dwData;
  uint32_t dataLen;
  uint32_t pad;
};
static_assert(sizeof(ReqHdr) == 48);

struct RepHdr {
  uint32_t magic;
  uint32_t ok;
  int64_t result;
  uint32_t dataLen;
  uint32_t pad;
};
static_assert(sizeof(RepHdr) == 24);

// The user's folder of window sockets, made 0700; empty when it is not ours
// or others may enter it.
std::string RuntimeFolder();
// True when the other end of a Unix socket runs as this user.
bool PeerIsSameUser(int fd);
// Milliseconds to allow for moving n bytes through a socket on top of a
// deadline, so that a large WM_COPYDATA is not cut off by it.
int TransferAllowanceMs(size_t n);

}  // namespace plat::msgimpl::wire
