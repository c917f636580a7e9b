#include <cstring>

#include "plat/com/tests/counter_iface.h"

namespace {

class Counter : public ICounter {
 public:
  int Next() override { return ++n_; }

 private:
  int n_ = 40;
};

}  // namespace

extern "C" plat::com::ComObject* BrvCreateObject(const char* progId) {
  if (std::strcmp(progId, "Fixture.Counter") == 0) return new Counter;
  return nullptr;
}
