#include "core/engine/engine_timings.h"

EngineTimings& TheEngineTimings() {
  static EngineTimings t;
  return t;
}
