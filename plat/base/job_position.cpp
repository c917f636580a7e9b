#include "plat/base/job_position.h"

#include <memory>
#include <utility>

namespace plat {

bool JobPosition::Start(Body body) {
  return Start([&body] { return std::move(body); }, JobFamily::IfRunning::Stop);
}

bool JobPosition::Start(const Maker& make, JobFamily::IfRunning ifRunning, const char* name) {
  const JobFamily::Launched launched = Launch(
      [&]() -> JobBody {
        Body body = make();
        if (!body) return {};
        return [body = std::move(body)](const Job&) { return body(); };
      },
      ifRunning, name);
  return launched == JobFamily::Launched::Started;
}

JobFamily::Launched JobPosition::Launch(const JobMaker& make, JobFamily::IfRunning ifRunning, const char* name) {
  auto slot = std::make_shared<JobBody>();
  // The job holds the family (which outlives its jobs) and the word, never
  // the position.
  return family_.Launch(
      ifRunning,
      [&] {
        *slot = make();
        word_->store(*slot ? 0 : failed_);
        return static_cast<bool>(*slot);
      },
      JobFamily::TicketBody([family = &family_, word = word_, slot](const std::shared_ptr<JobTicket>& ticket) {
        JobBody body = std::move(*slot);
        const int32_t end = body(Job(ticket, word));
        // What the job holds (files above all) goes before its end shows.
        body = nullptr;
        family->Finish(*ticket, [&] { word->store(end); });
      }),
      [word = word_, failed = failed_] { word->store(failed); }, name ? name : name_);
}

}  // namespace plat
