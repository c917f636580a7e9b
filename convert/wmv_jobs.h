#pragma once
// The one run the two Windows Media exports share: one of them at a time,
// and starting either stops the other.
#include "plat/base/job_family.h"

namespace convert {

plat::JobFamily& WmvJobs();

}  // namespace convert
