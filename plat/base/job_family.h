#pragma once
// One family of library jobs (the saves, the imports, an export, ...): at
// most one runs, on the family's own thread, and callers poll the words it
// publishes.  Destroying the family stops its job and waits for it, and
// for the jobs it let go.
//
// Threads: Start, Launch, Stop and StopWithin for any caller (they take
// turns, and a caller's turn lasts while it waits for a stopped job);
// Finish, run, StopRequested and the ticket for the job; Running and Held
// for anyone.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include "plat/base/export.h"

#include "plat/base/job_thread.h"

namespace plat {

// One started job's own part of its family, shared by the job and the
// family so that it stays alive for as long as either runs: a stop flag of
// the job's own, which no later start sets again, and a gate for what the
// job writes, which closes when the family lets the job go.
class JobTicket {
 public:
  bool StopRequested() const { return !run_.load(); }
  // Runs write unless the job was let go.  A let-go waits for a write that
  // runs, so that none lands after it; write must take no lock of the
  // family's.
  template <typename Write>
  bool Pass(const Write& write) {
    std::lock_guard hold(gate_);
    if (letGo_) return false;
    write();
    return true;
  }

 private:
  friend class JobFamily;
  void Close() {
    std::lock_guard hold(gate_);
    letGo_ = true;
    run_.store(false);
  }
  std::atomic<bool> run_{true};
  std::atomic<bool> left_{false};  // the job's thread has left its body
  std::mutex gate_;
  bool letGo_ = false;  // under gate_
};

class BRV_EXPORT JobFamily {
 public:
  // RefuseHeld refuses also a job that ended and was not stopped since.
  enum class IfRunning { Refuse, Stop, RefuseHeld };
  enum class Launched { Started, Busy, Declined, NoThread };
  // What a stop found: no job started since the last stop, one that had
  // ended by itself, or a running one it stopped; or one still running when
  // a bounded stop gave up, which it let go.
  enum class Stopped { Idle, Ended, Running, LetGo };
  // A body that reads its own ticket, as a job that may be let go must.
  using TicketBody = std::function<void(const std::shared_ptr<JobTicket>&)>;

  // The name of the family's thread.
  explicit JobFamily(const char* name) : name_(name) {}
  // Stops the running job and waits for it, and for every job let go.
  ~JobFamily();
  JobFamily(const JobFamily&) = delete;
  JobFamily& operator=(const JobFamily&) = delete;

  // Refused (false, nothing touched) while a job of the family runs.  Else
  // runs setup (resetting the family's progress) and starts body, which
  // ends by calling Finish.  body's exceptions, and a thread that cannot be
  // made, end as onError (true all the same).
  bool Start(const std::function<void()>& setup, std::function<void()> body, std::function<void()> onError);
  // The general start: a running job is refused (Busy) or stopped and
  // waited for; then prepare may decline (false) before anything starts.
  // Started and NoThread are as Start's; name, when given, names the thread.
  Launched Launch(IfRunning ifRunning, const std::function<bool()>& prepare, std::function<void()> body,
                  std::function<void()> onError, const char* name = nullptr);
  // As Launch, with the body handed its ticket.
  Launched Launch(IfRunning ifRunning, const std::function<bool()>& prepare, TicketBody body,
                  std::function<void()> onError, const char* name = nullptr);
  // Called by the job last: publishes its final state under the family's
  // lock together with the end of the run, so that a poller seeing the final
  // state may start the next job at once.  For jobs that are never let go.
  void Finish(const std::function<void()>& publish);
  // As Finish, for a job that may be let go: a job let go publishes nothing.
  void Finish(const JobTicket& ticket, const std::function<void()>& publish);
  // Clears the run flag and waits for the job; then publish, when given,
  // runs before any other start.
  Stopped Stop(const std::function<void()>& publish = nullptr);
  // As Stop, but the job is asked to stop only when askToStop, and waited
  // for at most timeoutMs.  A job still running then is let go (LetGo): its
  // ticket's flag asks it to stop, its thread is set aside (joined once it
  // has left, at a later start, or by the destructor), and neither its
  // Finish nor its ticket's writes land any more.  The family is free at
  // once; publish, when given, runs before any other start.
  Stopped StopWithin(uint32_t timeoutMs, bool askToStop, const std::function<void()>& publish = nullptr);
  bool Running() const { return running_.load(); }
  // A job started and not stopped since, running or ended.
  bool Held() const { return started_.load(); }
  bool StopRequested() const { return worker_.StopRequested(); }

 private:
  struct LetGoJob {
    std::shared_ptr<JobTicket> ticket;
    JobThread thread;
  };
  // The end of Stop and StopWithin, under the turn.
  Stopped Collect(bool wasRunning, const std::function<void()>& publish);
  void AskToStop();

  const char* const name_;
  std::mutex turn_;   // the callers' starts and stops, one at a time
  std::mutex state_;  // running_, ticket_ and what Finish publishes
  std::condition_variable ended_;  // running_ cleared
  std::atomic<bool> running_{false};
  std::atomic<bool> started_{false};   // changed under turn_
  std::shared_ptr<JobTicket> ticket_;  // the running job's; changed under turn_ and state_
  JobThread worker_;                   // after the locks, so that it is joined before they go
  std::list<LetGoJob> letGo_;            // under turn_; joined before the rest goes

 public:
  // The job's run flag, set by a start and cleared by a stop; the job reads
  // it between steps (or hands it to what it waits for).
  const std::atomic<int32_t>& run = worker_.run;
};

}  // namespace plat
