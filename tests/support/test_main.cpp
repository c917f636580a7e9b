// Entry of every test program: either a registered child routine or gtest.
#include <gtest/gtest.h>

#include "child_process.h"

int main(int argc, char** argv) {
  int rc = testsupport::DispatchChild(argc, argv);
  if (rc >= 0) return rc;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
