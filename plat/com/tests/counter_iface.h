#pragma once
#include "plat/com/com.h"

// The interface the fixture library's control implements.
class ICounter : public plat::com::ComObject {
 public:
  virtual int Next() = 0;
};
