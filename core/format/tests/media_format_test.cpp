#include "core/format/media_format.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MediaFormat, EmptyProjectHeader) {
  ZQ_Header h = zq::MakeEmptyProjectHeader();
  EXPECT_TRUE(zq::IsEmptyProjectHeader(h));
  const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0x7F);
  EXPECT_EQ(bytes[12], 0x00);
  EXPECT_EQ(bytes[13], 0x10);
  size_t nonzero = 0;
  for (size_t i = 0; i < sizeof h; ++i) nonzero += bytes[i] != 0;
  EXPECT_EQ(nonzero, 3u);  // FF 7F and the 0x10 of 4096
}

TEST(MediaFormat, ExtendDataOffsetFollowsOverflowEntries) {
  ZQ_Header h = zq::MakeEmptyProjectHeader();
  h.endOfData = 10000;
  h.indexCount = 200;
  EXPECT_EQ(zq::ExtendDataOffset(h), 10000u);
  h.indexCount = 201;
  EXPECT_EQ(zq::ExtendDataOffset(h), 10020u);
  h.indexCount = -5;
  EXPECT_EQ(zq::ExtendDataOffset(h), 10000u);
}

TEST(MediaFormat, MergeRules) {
  EXPECT_EQ(zq::MergeAttributes(0x0001, 0xFFD4), 0x0055);
  struct { uint16_t code, kbps, w, h; } cases[] = {
      {0, 96, 160, 120}, {1, 96, 160, 120}, {2, 192, 240, 180},
      {3, 192, 240, 180}, {4, 320, 320, 240}, {7, 320, 320, 240}};
  for (auto c : cases) {
    auto p = zq::CameraParamsForCode(c.code);
    EXPECT_EQ(p.kbps, c.kbps) << c.code;
    EXPECT_EQ(p.width, c.w) << c.code;
    EXPECT_EQ(p.height, c.h) << c.code;
  }
  int32_t w = 0, hh = 0;
  EXPECT_TRUE(zq::CameraSizeOfCode(6, w, hh));
  EXPECT_EQ(w, 240);
  EXPECT_FALSE(zq::CameraSizeOfCode(0, w, hh));
}

TEST(MediaFormat, LockStatesNeverMeet) {
  for (const char* pw : {"", "a", "secret", "a much longer password text"}) {
    EXPECT_LT(zq::LockDigest(pw), zq::kUnlockConstant) << pw;
  }
  ZQ_Header h = zq::MakeEmptyProjectHeader();
  h.durationMs = 0xFFFFFF00u;  // wrap-around
  h.lockWord = zq::UnlockedWord(h.durationMs);
  EXPECT_TRUE(zq::IsUnlocked(h));
  h.lockWord = zq::LockedWord(h.durationMs, "pw");
  EXPECT_FALSE(zq::IsUnlocked(h));
  EXPECT_NE(zq::LockDigest("pw"), zq::LockDigest("px"));
}

TEST(MediaFormat, CallerTokenIsASetting) {
  EXPECT_TRUE(zq::IsLockCallerToken(zq::kDefaultLockCallerToken));
  EXPECT_FALSE(zq::IsLockCallerToken(nullptr));
  zq::SetLockCallerToken("other");
  EXPECT_TRUE(zq::IsLockCallerToken("other"));
  EXPECT_FALSE(zq::IsLockCallerToken(zq::kDefaultLockCallerToken));
  zq::SetLockCallerToken(nullptr);
  EXPECT_EQ(zq::LockCallerToken(), zq::kDefaultLockCallerToken);
}

TEST(MediaFormat, TagsAndDelimiter) {
  for (int t = 0; t < 256; ++t) {
    bool known = t == 0 || (t >= 0xF8 && t <= 0xFF);
    EXPECT_EQ(zq::IsKnownTag(static_cast<uint8_t>(t)), known) << t;
  }
  uint32_t len;
  std::memcpy(&len, zq::kEofDelimiter + 1, 4);
  EXPECT_EQ(len, zq::kEofLengthField);
}
