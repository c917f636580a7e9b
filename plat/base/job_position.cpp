#include "plat/base/job_position.h"

#include <memory>
#include <utility>

namespace plat {

bool JobPosition::Start(Body body) {
  return Start([&body] { return std::move(body); }, JobFamily::IfRunning::Stop);
}

bool JobPosition::Start(const Maker& make, JobFamily::IfRunning ifRunning, const char* name) {
  auto slot = std::make_shared<Body>();
  const JobFamily::Launched launched = family_.Launch(
      ifRunning,
      [&] {
        *slot = make();
        word_.store(*slot ? 0 : failed_);
        return static_cast<bool>(*slot);
      },
      [this, slot] {
        Body body = std::move(*slot);
        const int32_t end = body();
        // What the job holds (files above all) goes before its end shows.
        body = nullptr;
        family_.Finish([&] { word_.store(end); });
      },
      [this] { word_.store(failed_); }, name ? name : name_);
  return launched == JobFamily::Launched::Started;
}

}  // namespace plat
