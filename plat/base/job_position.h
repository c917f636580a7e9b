#pragma once
// The library side of a polled job: one word its callers read without a
// lock.  0 from the job's start, what the job reports while it runs, and
// once it ended the code its body returned, or the failure code when the
// body threw, could not be prepared or got no thread.  The jobs of one
// family (one thread) may each have a position of their own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include "plat/base/export.h"

#include "plat/base/job_family.h"

namespace plat {

class BRV_EXPORT JobPosition {
 public:
  // Returns the job's end code.
  using Body = std::function<int32_t()>;
  // Makes the body once the previous job has ended; an empty one declines.
  using Maker = std::function<Body()>;

  // What a job that may be let go holds of its position instead of the
  // position itself: it outlives the position, and once the job was let go
  // its reports are dropped and its stop flag stays set.
  class Job {
   public:
    void Report(int32_t value) const {
      ticket_->Pass([&] { word_->store(value); });
    }
    bool StopRequested() const { return ticket_->StopRequested(); }
    // Runs the step that shows the job's result (a rename, say) unless the
    // job was let go, as a report: a job let go leaves it undone.  False then.
    template <typename Step>
    bool Commit(const Step& step) const {
      return ticket_->Pass(step);
    }

   private:
    friend class JobPosition;
    Job(std::shared_ptr<JobTicket> ticket, std::shared_ptr<std::atomic<int32_t>> word)
        : ticket_(std::move(ticket)), word_(std::move(word)) {}
    std::shared_ptr<JobTicket> ticket_;
    std::shared_ptr<std::atomic<int32_t>> word_;
  };
  using JobBody = std::function<int32_t(const Job&)>;
  using JobMaker = std::function<JobBody()>;

  JobPosition(JobFamily& family, const char* name, int32_t initial, int32_t failed)
      : family_(family), name_(name), word_(std::make_shared<std::atomic<int32_t>>(initial)), failed_(failed) {}
  // The job must not outlive the word it writes; one let go holds the word.
  ~JobPosition() { family_.Stop(); }
  JobPosition(const JobPosition&) = delete;
  JobPosition& operator=(const JobPosition&) = delete;

  // Stops the family's running job (which publishes its end first), then
  // starts body.  False, with the failure code read, when it got no thread.
  bool Start(Body body);
  // As Start, with the body made under the family's turn, and a running job
  // refused (false, nothing touched) when ifRunning says so.  False, with
  // the failure code read, when make declines.  name, when given, names the
  // thread instead of the position's name.
  bool Start(const Maker& make, JobFamily::IfRunning ifRunning, const char* name = nullptr);
  // As Start with a maker, for a job that may be let go: its body reports
  // through its Job, and its end lands only while it is its family's.  Says
  // how the start went.
  JobFamily::Launched Launch(const JobMaker& make, JobFamily::IfRunning ifRunning, const char* name = nullptr);

  int32_t Read() const { return word_->load(); }
  // For the job while it runs, and for a stop that leaves a value of its own.
  void Report(int32_t value) { word_->store(value); }
  JobPosition& operator=(int32_t value) {
    Report(value);
    return *this;
  }
  JobFamily& family() const { return family_; }

 private:
  JobFamily& family_;
  const char* const name_;
  // Shared with the jobs, which may outlive the position once let go.
  const std::shared_ptr<std::atomic<int32_t>> word_;
  const int32_t failed_;
};

}  // namespace plat
