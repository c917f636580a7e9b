#pragma once
// The library side of a polled job: one word its callers read without a
// lock.  0 from the job's start, what the job reports while it runs, and
// once it ended the code its body returned, or the failure code when the
// body threw, could not be prepared or got no thread.  The jobs of one
// family (one thread) may each have a position of their own.
#include <atomic>
#include <cstdint>
#include <functional>
#include "plat/base/export.h"

#include "plat/base/job_family.h"

namespace plat {

class BRV_EXPORT JobPosition {
 public:
  // Returns the job's end code.
  using Body = std::function<int32_t()>;
  // Makes the body once the previous job has ended; an empty one declines.
  using Maker = std::function<Body()>;

  JobPosition(JobFamily& family, const char* name, int32_t initial, int32_t failed)
      : family_(family), name_(name), word_(initial), failed_(failed) {}
  // The job must not outlive the word it writes.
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

  int32_t Read() const { return word_.load(); }
  // For the job while it runs, and for a stop that leaves a value of its own.
  void Report(int32_t value) { word_.store(value); }
  JobPosition& operator=(int32_t value) {
    Report(value);
    return *this;
  }
  JobFamily& family() const { return family_; }

 private:
  JobFamily& family_;
  const char* const name_;
  std::atomic<int32_t> word_;
  const int32_t failed_;
};

}  // namespace plat
