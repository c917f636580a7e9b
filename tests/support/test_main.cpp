// Entry of every test program: either a registered child routine or gtest.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "child_process.h"

int main(int argc, char** argv) {
  int rc = testsupport::DispatchChild(argc, argv);
  if (rc >= 0) return rc;
  // What the tests cache (the player's seek snapshots) stays out of the
  // account's own cache folder; children inherit the folder.
  std::string cache = (std::filesystem::temp_directory_path() / "brv-test-cache-XXXXXX").string();
  const bool ownCache = ::mkdtemp(cache.data()) != nullptr;
  if (ownCache) ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  rc = RUN_ALL_TESTS();
  std::error_code ignored;
  if (ownCache) std::filesystem::remove_all(cache, ignored);
  return rc;
}
