// Mutated media files through every reading export: each answers with one
// of its documented values and never crashes (run under AddressSanitizer
// to catch reads past a buffer).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/format/media_exports.h"
#include "media_builder.h"
#include "plat/base/text.h"
#include "temp_dir.h"

namespace {

std::vector<std::string> Seeds() {
  zqtest::RecordingSpec camera;
  camera.cameraCode = zq::kCamera240;
  camera.withCmd = true;
  zqtest::RecordingSpec overflow;
  overflow.keyFrames = 203;
  zqtest::MediaBuilder withExtend = zqtest::Recording({});
  withExtend.Extend("<p/>", "gif", "", std::string("0\n"));
  zqtest::MediaBuilder cursors(40, 30);
  cursors.KeyFrame(0).HiddenCursor(0).CursorPicRef(0, 1).AudioMend(0).Audio(64);
  return {zqtest::Recording({}).Build(), zqtest::Recording(camera).Build(),
          zqtest::Recording(overflow).Build(), withExtend.Build(), cursors.Build()};
}

void ReadEverything(const std::string& path, const testsupport::TempDir& dir) {
  const char* c = path.c_str();
  std::u16string wide = plat::Utf8ToUtf16(path);
  int32_t w, h;
  EXPECT_GE(GetLength(c), INT32_MIN);
  EXPECT_LE(GetVideoAttribute(c), 7);
  EXPECT_GE(zqVideoExists(c), -1);
  EXPECT_GE(GetFileFormatVersion(c), -1);
  EXPECT_NE(GetFileHeaderDim(c, &w, &h), 0);
  EXPECT_NE(GetKeyframeDim(c, 128, &w, &h), 0);
  EXPECT_LE(zqVideoExists2(wide.c_str(), 300, &w, &h), 1);
  EXPECT_GE(IsEmptyProject(c), -1);
  EXPECT_GE(GetNextFrameTs(c, 100), -1);
  EXPECT_GE(GetPrevFrameTs(c, 300), -1);
  EXPECT_GE(ListIndex(dir.File("list.txt").c_str(), c), 0);
  int32_t q = verifyZqFile(c), v = verifyWholeZqFile(c);
  EXPECT_TRUE(q == 0 || q == 1);
  EXPECT_TRUE(v == 0 || v == 1);
  EXPECT_GE(GetECTState(c), -1);
  GetExtendDataFromProject(c, dir.File("o.zqp").c_str(), dir.File("o.gif").c_str(),
                           dir.File("o.jpg").c_str(), dir.File("o.txt").c_str());
}

TEST(MediaMutation, MutatedFilesNeverCrashAnyReader) {
  testsupport::TempDir dir;
  std::mt19937 rng(20240611);
  const std::vector<std::string> seeds = Seeds();
  for (int round = 0; round < 400; ++round) {
    std::string b = seeds[round % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % b.size();
      switch (rng() % 5) {
        case 0: b[at] = static_cast<char>(b[at] ^ (1 << (rng() % 8))); break;
        case 1: b.resize(at); break;
        case 2: {  // a large little-endian value over a count, length or offset
          uint32_t v = rng() % 2 ? 0xFFFFFFF0u : static_cast<uint32_t>(rng());
          if (b.size() >= 4 && at + 4 <= b.size()) std::memcpy(b.data() + at, &v, 4);
          break;
        }
        case 3: {  // a header field that locates data
          static const size_t fields[] = {12, 16, 20, 60, 62, 96 + 4, 96 + 24};
          size_t f = fields[rng() % 7];
          uint32_t v = static_cast<uint32_t>(rng());
          if (b.size() >= f + 4) std::memcpy(b.data() + f, &v, 4);
          break;
        }
        default: b[at] = static_cast<char>(rng()); break;
      }
      if (b.empty()) break;
    }
    std::string p = dir.Write("m.zq", b);
    ReadEverything(p, dir);
  }
}

TEST(MediaMutation, FlippedRecordTagsAreReportedDamaged) {
  testsupport::TempDir dir;
  zqtest::MediaBuilder b = zqtest::Recording({});
  const std::string good = b.Build();
  const auto* h = reinterpret_cast<const ZQ_Header*>(good.data());
  // Walk the records and break each head in turn.
  for (uint64_t pos = 4096; pos < h->endOfData - 5;) {
    RecordHead r;
    std::memcpy(&r, good.data() + pos, sizeof r);
    for (size_t field : {size_t{0}, size_t{1}, size_t{4}}) {
      std::string bad = good;
      bad[pos + field] = static_cast<char>(bad[pos + field] ^ (field == 0 ? 0x40 : 0x80));
      std::string p = dir.Write("t.zq", bad);
      EXPECT_EQ(verifyWholeZqFile(p.c_str()), 0) << "record at " << pos << " field " << field;
    }
    pos += r.length;
  }
}

}  // namespace
