#include "plat/base/job_family.h"

#include <chrono>
#include <exception>
#include <utility>

#include "plat/base/debug_out.h"

namespace plat {

JobFamily::~JobFamily() {
  Stop();
  std::lock_guard turn(turn_);
  letGo_.clear();  // each joins its thread
}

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
  return Launch(ifRunning, prepare, TicketBody([body = std::move(body)](const std::shared_ptr<JobTicket>&) { body(); }),
                std::move(onError), name);
}

JobFamily::Launched JobFamily::Launch(IfRunning ifRunning, const std::function<bool()>& prepare, TicketBody body,
                                      std::function<void()> onError, const char* name) {
  std::lock_guard turn(turn_);
  if (ifRunning == IfRunning::RefuseHeld && started_.load()) return Launched::Busy;
  if (ifRunning != IfRunning::Stop) {
    // Under the lock of Finish: a job that published its end has ended.
    std::lock_guard hold(state_);
    if (running_.load()) return Launched::Busy;
  }
  // A stopped job publishes its end as it leaves; one that has published
  // its end has its thread collected here, as have jobs let go that left.
  AskToStop();
  worker_.Join();
  letGo_.remove_if([](const LetGoJob& g) { return g.ticket->left_.load(); });
  std::lock_guard hold(state_);
  running_.store(false);  // a job that left without Finish
  ticket_.reset();
  if (!prepare()) return Launched::Declined;
  auto ticket = std::make_shared<JobTicket>();
  running_.store(true);
  ticket_ = ticket;
  // The job's own end or its failure publishes; a thread that cannot be
  // made fails the job at once.
  if (!worker_.Start(
          name ? name : name_, [body = std::move(body), ticket] { body(ticket); },
          [this, onError, ticket] {
            try {
              throw;
            } catch (const std::exception& e) {
              DebugOutput(name_, "job failed: %s", e.what());
            } catch (...) {
              DebugOutput(name_, "job failed");
            }
            Finish(*ticket, onError);
          },
          [ticket] { ticket->left_.store(true); })) {
    running_.store(false);
    ticket_.reset();
    onError();
    return Launched::NoThread;
  }
  started_.store(true);
  return Launched::Started;
}

void JobFamily::Finish(const std::function<void()>& publish) {
  std::lock_guard hold(state_);
  if (!running_.load()) return;
  publish();
  running_.store(false);
  ended_.notify_all();
}

void JobFamily::Finish(const JobTicket& ticket, const std::function<void()>& publish) {
  std::lock_guard hold(state_);
  if (!running_.load() || ticket_.get() != &ticket) return;  // let go, or stopped already
  publish();
  running_.store(false);
  ended_.notify_all();
}

void JobFamily::AskToStop() {
  worker_.RequestStop();
  std::lock_guard hold(state_);
  if (ticket_) ticket_->run_.store(false);
}

JobFamily::Stopped JobFamily::Stop(const std::function<void()>& publish) {
  std::lock_guard turn(turn_);
  const bool wasRunning = running_.load();  // running_ is set only under the turn
  AskToStop();
  return Collect(wasRunning, publish);
}

JobFamily::Stopped JobFamily::StopWithin(uint32_t timeoutMs, bool askToStop, const std::function<void()>& publish) {
  std::lock_guard turn(turn_);
  const bool wasRunning = running_.load();
  if (askToStop) AskToStop();
  std::unique_lock hold(state_);
  if (ended_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return !running_.load(); })) {
    hold.unlock();
    return Collect(wasRunning, publish);
  }
  // Given up: the job keeps its ticket and its thread, and nothing else of
  // the family's.
  ticket_->Close();
  LetGoJob& g = letGo_.emplace_back();
  g.ticket = std::move(ticket_);
  worker_.HandOver(g.thread);
  running_.store(false);
  if (publish) publish();
  started_.store(false);
  return Stopped::LetGo;
}

JobFamily::Stopped JobFamily::Collect(bool wasRunning, const std::function<void()>& publish) {
  worker_.Join();
  std::lock_guard hold(state_);
  running_.store(false);
  ticket_.reset();
  if (publish) publish();
  const Stopped found = wasRunning ? Stopped::Running : started_.load() ? Stopped::Ended : Stopped::Idle;
  started_.store(false);
  return found;
}

}  // namespace plat
