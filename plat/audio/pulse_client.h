#pragma once
// One connection to the PulseAudio server with its own event thread.  Calls
// that wait for the server must not be made from inside a callback of the
// same connection (they would wait for their own thread).
#include <pulse/pulseaudio.h>

#include <atomic>
#include <functional>
#include <string>

namespace plat::audio {

class PulseClient {
 public:
  PulseClient() = default;
  ~PulseClient();
  PulseClient(const PulseClient&) = delete;
  PulseClient& operator=(const PulseClient&) = delete;

  // Connects to the server the environment names (PULSE_SERVER, else the
  // user's); never spawns one.  False with a reason in *error.
  bool Connect(const char* appName, std::string* error);
  void Disconnect();
  bool Connected() const { return context_ != nullptr; }
  // The connection broke after it was made (the server ended or failed).
  // Any thread.
  bool Broken() const { return broken_.load(); }

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }

  // Waits (the loop's lock held) until the operation has finished; false when
  // op is null, the connection broke or the server did not answer in time.
  // Unrefs op (cancelled when it did not finish).
  bool Await(pa_operation* op);

  // Waits (the loop's lock held) until done() holds; false when it still does
  // not after timeoutMs, so that a stuck server cannot hang the caller.
  bool WaitFor(const std::function<bool()>& done, uint32_t timeoutMs = kTimeoutMs);

  static constexpr uint32_t kTimeoutMs = 5000;

  // Scoped hold of the loop's lock.
  class Lock {
   public:
    explicit Lock(const PulseClient& c) : loop_(c.loop_) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

 private:
  static void OnContextState(pa_context* c, void* self);
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::atomic<bool> broken_{false};
};

}  // namespace plat::audio
