#pragma once
// A seek into a piece without snapshots spends its time inflating and
// JPEG-decoding the blocks its plan keeps.  Those payloads do not depend on
// each other, so helpers decode them ahead, in record order, while the
// decode thread undoes the combine modes and pastes them in order as
// before.  Only kinds without state between blocks go to the helpers
// (zlib, LZMA, JPEG); the rest the decode thread decodes itself.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/format/media_format.h"
#include "plat/base/job_thread.h"
#include "player/seek_plan.h"

namespace zqplayer {

class SeekPredecoder {
 public:
  // A block's payload as DecodeBlockPayload gives it.
  struct Decoded {
    bool ok = false;
    int depth = 0;
    std::vector<uint8_t> pixels;
  };

  SeekPredecoder() = default;
  ~SeekPredecoder() { Stop(); }
  SeekPredecoder(const SeekPredecoder&) = delete;
  SeekPredecoder& operator=(const SeekPredecoder&) = delete;

  // Copies the records p[0, n) and has `helpers` threads decode the kept
  // FRAME records of the plan (those it does not skip) of a w x h picture.
  // Nothing starts for fewer than two such blocks: there is nothing to
  // overlap.
  void Start(const uint8_t* p, size_t n, const SeekPlan& plan, int32_t w, int32_t h, bool jpegUsable, int helpers);
  // Stops the helpers and forgets the blocks.
  void Stop();
  bool running() const { return !jobs_.empty(); }
  // Record number i's decoded payload, waiting for it; null when the
  // helpers do not decode that record.  Valid until the next Take or Stop;
  // records are taken in rising order.
  Decoded* Take(size_t record);

 private:
  struct Job {
    size_t record = 0;
    size_t offset = 0, size = 0;  // the payload in copy_
    ScreenBlock block{};
    size_t bytesBefore = 0;  // decoded bytes of the jobs before it
    Decoded out;
    bool done = false;
    bool declined = false;  // left to the decode thread
  };
  void Helper();

  std::vector<uint8_t> copy_;
  std::vector<Job> jobs_;
  bool jpegUsable_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  size_t next_ = 0;   // the next job a helper takes
  size_t taken_ = 0;  // jobs the decode thread is done with
  bool stop_ = false;
  std::vector<std::unique_ptr<plat::JobThread>> threads_;
};

}  // namespace zqplayer
