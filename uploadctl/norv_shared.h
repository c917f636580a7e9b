#pragma once
// What a control shares with its workers.  Workers hold it by shared_ptr, so
// a host that releases its control early leaves them nothing dangling; they
// reach the control only through its window id, whose messages are dropped
// once the window is gone.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "plat/msg/msg.h"

namespace uploadctl {

// The two versions of the control differ in field widths and a few rules.
struct Flavour {
  bool v2 = true;            // extra pairs, "seqno"/"blockSize", 201 is success, random session id
  size_t urlPartMax = 254;   // host, object path
  size_t textMax = 254;      // account, password (bytes)
  size_t verMax = 19;        // version (bytes)
  size_t slotMax = 63;       // extra and post pair names and values
  size_t exParamMax = 1023;
  size_t filePathMax = 255;  // characters
};
Flavour Norv2Flavour();
Flavour NorvFlavour();

class ControlShared {
 public:
  // Single values with one writer each.
  std::atomic<int32_t> progress{0};
  std::atomic<int32_t> cancel{0};   // CancelPutFile: the running upload
  std::atomic<int32_t> closing{0};  // the control was released: every exchange

  void SetResponse(std::string r) {
    std::lock_guard<std::mutex> l(mu_);
    response_ = std::move(r);
  }
  std::string Response() const {
    std::lock_guard<std::mutex> l(mu_);
    return response_;
  }
  void SetVideoReply(std::string r) {
    std::lock_guard<std::mutex> l(mu_);
    videoReply_ = std::move(r);
  }
  std::string VideoReply() const {
    std::lock_guard<std::mutex> l(mu_);
    return videoReply_;
  }
  // Progress only rises during one upload; true when it rose.
  bool RaiseProgress(int32_t percent);

 private:
  mutable std::mutex mu_;
  std::string response_;
  std::string videoReply_;
};

// Runs fn on a worker of its own and returns when it has; meanwhile the
// calling thread (a host's UI thread) keeps handling its messages.
void RunWhilePumping(const std::function<void()>& fn);

// Starts a named worker thread running fn; false when no thread could be
// made.  An exception that escapes fn is caught at its entry.  Ended workers
// are collected by the next start, running ones at exit.
bool StartWorker(const char* name, std::function<void()> fn);

}  // namespace uploadctl
