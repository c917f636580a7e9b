#include "plat/base/job_family.h"

#include <exception>
#include <utility>

#include "plat/base/debug_out.h"

namespace plat {

bool JobFamily::Start(const std::function<void()>& setup, std::function<void()> body, std::function<void()> onError) {
  const Launched l = Launch(
      IfRunning::Refuse,
      [&] {
        setup();
        return true;
      },
      std::move(body), std::move(onError));
  return l != Launched::Busy;
}

JobFamily::Launched JobFamily::Launch(IfRunning ifRunning, const std::function<bool()>& prepare,
                                      std::function<void()> body, std::function<void()> onError, const char* name) {
  std::lock_guard turn(turn_);
  if (ifRunning == IfRunning::Refuse) {
    // Under the lock of Finish: a job that published its end has ended.
    std::lock_guard hold(state_);
    if (running_.load()) return Launched::Busy;
  }
  // A stopped job publishes its end as it leaves; one that has published
  // its end has its thread collected here.
  worker_.Stop();
  std::lock_guard hold(state_);
  running_.store(false);  // a job that left without Finish
  if (!prepare()) return Launched::Declined;
  running_.store(true);
  // The job's own end or its failure publishes; a thread that cannot be
  // made fails the job at once.
  if (!worker_.Start(name ? name : name_, std::move(body), [this, onError] {
        try {
          throw;
        } catch (const std::exception& e) {
          DebugOutput(name_, "job failed: %s", e.what());
        } catch (...) {
          DebugOutput(name_, "job failed");
        }
        Finish(onError);
      })) {
    running_.store(false);
    onError();
    return Launched::NoThread;
  }
  started_ = true;
  return Launched::Started;
}

void JobFamily::Finish(const std::function<void()>& publish) {
  std::lock_guard hold(state_);
  if (!running_.load()) return;
  publish();
  running_.store(false);
}

JobFamily::Stopped JobFamily::Stop(const std::function<void()>& publish) {
  std::lock_guard turn(turn_);
  const bool wasRunning = [&] {
    std::lock_guard hold(state_);
    return running_.load();
  }();
  worker_.Stop();
  std::lock_guard hold(state_);
  running_.store(false);
  if (publish) publish();
  const Stopped found = wasRunning ? Stopped::Running : started_ ? Stopped::Ended : Stopped::Idle;
  started_ = false;
  return found;
}

}  // namespace plat
