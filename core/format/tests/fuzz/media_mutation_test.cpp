// Mutated media files through every reading export: each answers what its
// rule takes from the bytes and never crashes (run under AddressSanitizer
// to catch reads past a buffer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/format/media_exports.h"
#include "media_builder.h"
#include "plat/base/file_io.h"
#include "plat/base/text.h"
#include "temp_dir.h"

namespace {

std::vector<std::string> Seeds() {
  zqtest::RecordingLayout camera;
  camera.cameraCode = zq::kCamera240;
  camera.withCmd = true;
  zqtest::RecordingLayout overflow;
  overflow.keyFrames = 203;
  zqtest::MediaBuilder withExtend = zqtest::Recording({});
  withExtend.Extend("<p/>", "gif", "", std::string("0\n"));
  zqtest::MediaBuilder cursors(40, 30);
  cursors.KeyFrame(0).HiddenCursor(0).CursorPicRef(0, 1).AudioMend(0).Audio(64);
  return {zqtest::Recording({}).Build(), zqtest::Recording(camera).Build(),
          zqtest::Recording(overflow).Build(), withExtend.Build(), cursors.Build()};
}

// Every reading export on a damaged file gives the answer its rule takes
// from the bytes: the header's values when the header can be read, the
// failure value when it cannot.
void ReadEverything(const std::string& path, const std::string& bytes, const testsupport::TempDir& dir,
                    int round) {
  const char* c = path.c_str();
  const std::u16string wide = plat::Utf8ToUtf16(path);
  const bool haveHeader = bytes.size() >= zq::kHeaderSize;
  ZQ_Header h{};
  if (haveHeader) std::memcpy(&h, bytes.data(), sizeof h);

  EXPECT_EQ(GetLength(c), haveHeader ? static_cast<int32_t>(h.durationMs) : 0);
  EXPECT_EQ(GetVideoAttribute(c), haveHeader ? h.attributes & 7 : 0);
  EXPECT_EQ(zqVideoExists(c), haveHeader ? ((h.attributes & 7) ? 1 : 0) : -1);
  EXPECT_EQ(GetAudioBitrate(c), haveHeader ? h.codec.audioKbps : 0);
  EXPECT_EQ(GetFileFormatVersion(c), haveHeader ? h.version : -1);
  EXPECT_EQ(zqVideoFrameRate(wide.c_str()), haveHeader ? h.codec.cameraFps : 0);
  EXPECT_EQ(IsEmptyProject(c), haveHeader ? (zq::IsEmptyProjectHeader(h) ? 1 : 0) : -1);
  EXPECT_EQ(GetECTState(c), haveHeader ? (zq::IsUnlocked(h) ? 0 : 1) : -1);
  int32_t w = -7, ht = -7;
  EXPECT_EQ(GetFileHeaderDim(c, &w, &ht), haveHeader ? 1 : -1);
  if (haveHeader) {
    EXPECT_EQ(w, h.width);
    EXPECT_EQ(ht, h.height);
  }

  // Key frame 128: the first entry of the header with that time answers; one
  // only in the overflow part answers when that part can be read.
  const int32_t inHeader = haveHeader ? std::clamp(h.indexCount, 0, 200) : 0;
  const zqIndex* entry = nullptr;
  for (int32_t i = 0; i < inHeader && !entry; ++i)
    if (h.index[i].timeMs == 128) entry = &h.index[i];
  w = ht = -7;
  const int32_t kd = GetKeyframeDim(c, 128, &w, &ht);
  if (entry) {
    EXPECT_EQ(kd, 1);
    EXPECT_EQ(w, entry->width);
    EXPECT_EQ(ht, entry->height);
  } else if (!haveHeader || h.indexCount <= 200) {
    EXPECT_EQ(kd, -1);
  } else {
    EXPECT_TRUE(kd == -1 || kd == 1) << kd;
  }

  w = ht = -7;
  const int32_t cam = zqVideoExists2(wide.c_str(), 300, &w, &ht);
  if (!haveHeader) {
    EXPECT_EQ(cam, 0);
  }
  if (cam == 1) {
    EXPECT_TRUE((w == 160 && ht == 120) || (w == 240 && ht == 180) || (w == 320 && ht == 240)) << w;
  } else {
    EXPECT_EQ(cam, 0);
  }

  const int32_t next = GetNextFrameTs(c, 100), prev = GetPrevFrameTs(c, 300);
  EXPECT_TRUE(next == -1 || next > 100) << next;
  EXPECT_TRUE(prev == -1 || prev < 300) << prev;

  const std::string list = dir.File("list" + std::to_string(round) + ".txt");
  const int32_t listed = ListIndex(list.c_str(), c);
  std::string text;
  const bool written = plat::ReadWholeFile(list, text);
  if (!haveHeader) {
    EXPECT_EQ(listed, 0);
    EXPECT_FALSE(written);
  } else {
    ASSERT_TRUE(written);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::max(listed, 1));
    EXPECT_GE(listed, inHeader);
  }

  const int32_t quick = verifyZqFile(c), whole = verifyWholeZqFile(c);
  EXPECT_TRUE(quick == 0 || quick == 1) << quick;
  EXPECT_TRUE(whole == 0 || whole == 1) << whole;
  if (!haveHeader) {
    EXPECT_EQ(quick + whole, 0);
  }
  if (whole == 1) {
    EXPECT_EQ(quick, 1) << "the quick check reads less";
  }

  const std::string project = dir.File("o" + std::to_string(round) + ".zqp");
  const int32_t extend = GetExtendDataFromProject(c, project.c_str(), dir.File("o.gif").c_str(),
                                                  dir.File("o.jpg").c_str(), dir.File("o.txt").c_str());
  EXPECT_TRUE(extend == 0 || extend == -1) << extend;
  EXPECT_EQ(std::filesystem::exists(project), extend == 0);
  if (!haveHeader || h.version < zq::kVersion || h.extendSize == 0) {
    EXPECT_EQ(extend, -1);
  }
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
    SCOPED_TRACE(round);
    std::string p = dir.Write("m.zq", b);
    ReadEverything(p, b, dir, round);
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
