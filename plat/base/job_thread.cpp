#include "plat/base/job_thread.h"

#include <pthread.h>

#include <cstring>

namespace plat {

void SetThreadName(const char* name) {
  char cut[16] = {};
  if (name) std::strncpy(cut, name, sizeof cut - 1);
  pthread_setname_np(pthread_self(), cut);
}

}  // namespace plat
