#include "convert/wmv_jobs.h"

namespace convert {

plat::JobFamily& WmvJobs() {
  static plat::JobFamily family{"zq2wmv"};
  return family;
}

}  // namespace convert
