#include <gtest/gtest.h>

#include "core/format/media_exports.h"
#include "media_builder.h"
#include "temp_dir.h"

namespace {

TEST(PasswordLock, LockAndUnlockCycle) {
  testsupport::TempDir dir;
  std::string p = dir.File("m.zq");
  ASSERT_TRUE(zqtest::Recording({}).WriteTo(p));
  const char* token = zq::kDefaultLockCallerToken;
  const char* c = p.c_str();
  EXPECT_EQ(GetECTState(c), 0);
  EXPECT_EQ(ECT(c, "pw", "not the token"), 0);
  EXPECT_EQ(GetECTState(c), 0);
  EXPECT_EQ(ECT(c, "pw", token), 1);
  EXPECT_EQ(GetECTState(c), 1);
  EXPECT_EQ(ECT(c, "other", token), 0) << "already locked";
  EXPECT_EQ(UnECT(c, "wrong", token), 0);
  EXPECT_EQ(GetECTState(c), 1);
  EXPECT_EQ(UnECT(c, "pw", "nope"), 0);
  EXPECT_EQ(UnECT(c, "pw", token), 1);
  EXPECT_EQ(GetECTState(c), 0);
  EXPECT_EQ(UnECT(c, "pw", token), 0) << "not locked";
  EXPECT_EQ(verifyWholeZqFile(c), 1);
  EXPECT_EQ(GetLength(c), 384);

  std::string missing = dir.File("none.zq");
  EXPECT_EQ(GetECTState(missing.c_str()), -1);
  EXPECT_EQ(ECT(missing.c_str(), "pw", token), -1);
  EXPECT_EQ(UnECT(missing.c_str(), "pw", token), -1);
  EXPECT_EQ(ECT(missing.c_str(), "pw", "bad"), 0) << "the token is checked first";
}

TEST(PasswordLock, TokenComesFromTheProcessSetting) {
  testsupport::TempDir dir;
  std::string p = dir.File("m.zq");
  ASSERT_TRUE(zqtest::Recording({}).WriteTo(p));
  zq::SetLockCallerToken("site-token");
  EXPECT_EQ(ECT(p.c_str(), "pw", zq::kDefaultLockCallerToken), 0);
  EXPECT_EQ(ECT(p.c_str(), "pw", "site-token"), 1);
  zq::SetLockCallerToken(nullptr);
  EXPECT_EQ(UnECT(p.c_str(), "pw", zq::kDefaultLockCallerToken), 1);
}

}  // namespace
