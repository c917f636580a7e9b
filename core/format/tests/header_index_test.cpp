#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/format/cursor_picture.h"
#include "core/format/header_index.h"
#include "media_builder.h"
#include "temp_dir.h"

namespace {

// A recording with entries past the 200 of the header.
std::string LongRecording() {
  zqtest::RecordingLayout shape;
  shape.keyFrames = 203;
  shape.deltaFrames = false;
  return zqtest::Recording(shape).Build();
}

const ZQ_Header& HeaderOf(const std::string& bytes) { return *reinterpret_cast<const ZQ_Header*>(bytes.data()); }

// What a player that fetches pieces sees: the header, and the bytes behind
// endOfData only when `overflow` is given; its size is unknown.
class PiecesSource final : public zq::ByteSource {
 public:
  PiecesSource(const std::string& bytes, bool overflow) : bytes_(bytes), overflow_(overflow) {}
  int64_t Size() override { return -1; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override {
    const uint64_t end = HeaderOf(bytes_).endOfData;
    const bool allowed = offset + n <= zq::kHeaderSize || (overflow_ && offset >= end);
    if (!allowed || offset + n > bytes_.size()) return false;
    std::memcpy(dst, bytes_.data() + offset, n);
    return true;
  }

 private:
  const std::string& bytes_;
  bool overflow_;
};

bool SameEntries(const std::vector<zqIndex>& a, const std::vector<zqIndex>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(zqIndex)) == 0);
}

TEST(HeaderIndexLoader, EverySourceGivesTheSameIndex) {
  const std::string bytes = LongRecording();
  testsupport::TempDir dir;
  const std::string path = dir.Write("long.zq", bytes);
  zq::StdFile f(path.c_str(), "rb");
  zq::HeaderAndIndex fromFile;
  ASSERT_TRUE(zq::LoadHeaderAndIndex(f.get(), fromFile));
  ASSERT_EQ(fromFile.count(), 203);
  EXPECT_EQ(zq::Tell(f.get()), static_cast<int64_t>(zq::kHeaderSize));
  // The entries behind the records are the ones the file stores there.
  zqIndex last;
  std::memcpy(&last, bytes.data() + HeaderOf(bytes).endOfData + 2 * sizeof(zqIndex), sizeof last);
  EXPECT_EQ(std::memcmp(&fromFile.entries[202], &last, sizeof last), 0);

  zq::MemoryByteSource memory(bytes.data(), bytes.size());
  zq::HeaderAndIndex fromMemory;
  ASSERT_TRUE(zq::LoadHeaderAndIndex(memory, fromMemory));
  EXPECT_TRUE(SameEntries(fromMemory.entries, fromFile.entries));
  EXPECT_EQ(fromMemory.fileSize, static_cast<int64_t>(bytes.size()));

  PiecesSource pieces(bytes, true);
  zq::HeaderAndIndex played;
  ASSERT_TRUE(zq::LoadHeader(pieces, played.header));
  zq::LoadPlayableIndex(pieces, played, 1u << 20);
  EXPECT_TRUE(SameEntries(played.entries, fromFile.entries));
  // A source that does not know its size cannot be checked: the strict
  // loader refuses it.
  zq::HeaderAndIndex strict;
  EXPECT_FALSE(zq::LoadHeaderAndIndex(pieces, strict));
}

TEST(HeaderIndexLoader, HeaderOnlyFirstThenTheEntriesBehindTheRecords) {
  const std::string bytes = LongRecording();
  const uint64_t end = HeaderOf(bytes).endOfData;
  zq::MemoryByteSource header(bytes.data(), zq::kHeaderSize);
  zq::HeaderAndIndex hi;
  ASSERT_TRUE(zq::LoadReadableIndex(header, hi));
  EXPECT_EQ(hi.count(), 200);
  EXPECT_EQ(hi.header.indexCount, 203);
  // Two of the three entries arrive, then the last.
  zq::MemoryByteSource two(bytes.data() + end, 2 * sizeof(zqIndex), end);
  EXPECT_EQ(zq::AddOverflowEntries(two, hi), 202u);
  zq::MemoryByteSource third(bytes.data() + end + 2 * sizeof(zqIndex), sizeof(zqIndex), end + 2 * sizeof(zqIndex));
  EXPECT_EQ(zq::AddOverflowEntries(third, hi), 203u);
  zq::MemoryByteSource whole(bytes.data(), bytes.size());
  zq::HeaderAndIndex all;
  ASSERT_TRUE(zq::LoadHeaderAndIndex(whole, all));
  EXPECT_TRUE(SameEntries(hi.entries, all.entries));
  // Nothing more is taken than the count.
  EXPECT_EQ(zq::AddOverflowEntries(whole, hi), 203u);
}

TEST(HeaderIndexLoader, PlayableIndexEndsAtTheFirstEntryItCannotPlay) {
  const std::string good = LongRecording();
  struct Case {
    const char* what;
    void (*patch)(std::string&);
    bool overflowFetched;
    int32_t entries;
    int32_t indexCount;
  } cases[] = {
      {"sound", [](std::string&) {}, true, 203, 203},
      {"entries behind the records not fetched", [](std::string&) {}, false, 200, 200},
      {"count no stream buffer holds",
       [](std::string& b) { reinterpret_cast<ZQ_Header*>(b.data())->indexCount = 0x7FFFFFFF; }, true, 200, 0x7FFFFFFF},
      {"negative count", [](std::string& b) { reinterpret_cast<ZQ_Header*>(b.data())->indexCount = -4; }, true, 0, -4},
      {"entry 6 goes back in time", [](std::string& b) { reinterpret_cast<ZQ_Header*>(b.data())->index[5].timeMs = 1; },
       true, 5, 203},
      // Entry 2's interval would end before it begins.
      {"entry 3 points behind entry 2",
       [](std::string& b) { reinterpret_cast<ZQ_Header*>(b.data())->index[2].offset = 4096; }, true, 1, 203},
      {"entry 4's picture cannot come from its interval",
       [](std::string& b) {
         auto* h = reinterpret_cast<ZQ_Header*>(b.data());
         h->index[3].width = h->index[3].height = 8192;
       },
       true, 3, 203},
      {"entry 1 past the records",
       [](std::string& b) { reinterpret_cast<ZQ_Header*>(b.data())->index[0].offset = 0x7FFFFFFF; }, true, 0, 203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.patch(bytes);
    PiecesSource src(bytes, c.overflowFetched);
    zq::HeaderAndIndex hi;
    ASSERT_TRUE(zq::LoadHeader(src, hi.header));
    zq::LoadPlayableIndex(src, hi, 1u << 20);
    EXPECT_EQ(hi.count(), c.entries);
    EXPECT_EQ(hi.header.indexCount, c.indexCount);
  }
}

TEST(HeaderIndexLoader, SplitSeriesHeadHoldsTheEntriesBehindItsHeader) {
  const std::string bytes = LongRecording();
  const uint64_t end = HeaderOf(bytes).endOfData;
  // "0.bin": the header, the overflow entries, then what followed them.
  const std::string head = bytes.substr(0, zq::kHeaderSize) + bytes.substr(end);
  zq::MemoryByteSource whole(bytes.data(), bytes.size());
  zq::HeaderAndIndex file;
  ASSERT_TRUE(zq::LoadHeaderAndIndex(whole, file));
  zq::MemoryByteSource src(head.data(), head.size());
  zq::HeaderAndIndex series;
  ASSERT_TRUE(zq::LoadSplitSeriesHead(src, series));
  EXPECT_TRUE(SameEntries(series.entries, file.entries));
  // One entry short: refused rather than read past the piece.
  const std::string cut = head.substr(0, zq::kHeaderSize + 2 * sizeof(zqIndex) + 7);
  zq::MemoryByteSource cutSrc(cut.data(), cut.size());
  EXPECT_FALSE(zq::LoadSplitSeriesHead(cutSrc, series));
}

TEST(HeaderIndexLoader, PartOfAHeaderLoadsAsFarAsTheFileGoes) {
  const std::string bytes = LongRecording();
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    size_t length;
  } cases[] = {{"empty", 0}, {"cut in the fields", 27}, {"cut in the index", 1000}, {"whole", bytes.size()}};
  for (const Case& c : cases) {
    const std::string path = dir.Write("part.zq", bytes.substr(0, c.length));
    zq::StdFile f(path.c_str(), "rb");
    ZQ_Header h;
    std::memset(&h, 0xAB, sizeof h);  // nothing of what was there stays
    const size_t want = std::min(c.length, sizeof h);
    EXPECT_EQ(zq::LoadHeaderPart(f.get(), h), want) << c.what;
    std::string expected = bytes.substr(0, want);
    expected.resize(sizeof h, '\0');
    EXPECT_EQ(std::memcmp(&h, expected.data(), sizeof h), 0) << c.what;
  }
  ZQ_Header none;
  EXPECT_EQ(zq::LoadHeaderPart(static_cast<FILE*>(nullptr), none), 0u);
}

TEST(HeaderIndexWriter, LaysOutWhatTheLoaderReads) {
  for (size_t count : {size_t{0}, size_t{3}, size_t{200}, size_t{201}, size_t{450}}) {
    SCOPED_TRACE(count);
    std::vector<zqIndex> entries(count);
    for (size_t i = 0; i < count; ++i) {
      entries[i].timeMs = static_cast<uint32_t>(i * 640);
      entries[i].offset = static_cast<uint32_t>(zq::kHeaderSize + i * 100);
    }
    zq::HeaderAndIndex out;
    std::memset(out.header.index, 0xAB, sizeof out.header.index);  // stale entries of an earlier layout
    out.header.endOfData = zq::kHeaderSize + count * 100 + zq::kEofDelimiterSize;
    out.entries = entries;
    testsupport::TempDir dir;
    const std::string path = dir.File("w.zq");
    {
      zq::StdFile f(path.c_str(), "w+b");
      const std::string records(out.header.endOfData, '\0');
      ASSERT_TRUE(zq::WriteExact(f.get(), records.data(), records.size()));
      ASSERT_TRUE(zq::WriteHeaderAndIndex(f.get(), out));
      ASSERT_TRUE(f.Close());
    }
    zq::StdFile f(path.c_str(), "rb");
    zq::HeaderAndIndex back;
    ASSERT_TRUE(zq::LoadHeaderAndIndex(f.get(), back));
    EXPECT_EQ(back.header.indexCount, static_cast<int32_t>(count));
    EXPECT_TRUE(SameEntries(back.entries, entries));
    EXPECT_EQ(back.fileSize, static_cast<int64_t>(out.header.endOfData + zq::OverflowBytes(entries).size));
    // Past the count the header's entries are zero.
    for (size_t i = count; i < static_cast<size_t>(zq::kHeaderIndexEntries); ++i)
      ASSERT_EQ(back.header.index[i].offset, 0u) << i;
  }
}

// A CURSOR_PIC payload: position, slot, picture fields, zlib data of
// bottom-up rows (3 bytes a pixel, rows padded to 4).
std::vector<uint8_t> CursorPayload(uint16_t w, uint16_t h, const std::vector<uint8_t>& rows) {
  CursorPicInfo info{10, 20, 3, w, h, 1, 2};
  std::vector<uint8_t> out(sizeof info);
  std::memcpy(out.data(), &info, sizeof info);
  uLongf zlen = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> z(zlen);
  compress(z.data(), &zlen, rows.data(), static_cast<uLong>(rows.size()));
  out.insert(out.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(zlen));
  return out;
}

TEST(CursorPicture, UnpacksTopRowFirst) {
  // 2 x 3 pixels: row stride 8; bottom row first in the record.
  std::vector<uint8_t> rows(8 * 3, 0);
  for (int r = 0; r < 3; ++r) rows[static_cast<size_t>(r) * 8] = static_cast<uint8_t>(10 + r);
  const std::vector<uint8_t> payload = CursorPayload(2, 3, rows);
  zq::CursorImage image;
  ASSERT_TRUE(zq::UnpackCursorPicture(payload.data(), payload.size(), image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.rowBytes, 8u);
  ASSERT_EQ(image.rows.size(), 24u);
  EXPECT_EQ(image.rows[0], 12);
  EXPECT_EQ(image.rows[8], 11);
  EXPECT_EQ(image.rows[16], 10);
}

TEST(CursorPicture, RefusesWhatTheRecordCannotHold) {
  const std::vector<uint8_t> square(12 * 4, 0x55);
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    uint32_t maxSide;
  } cases[] = {
      {"hidden cursor", CursorPayload(zq::kHiddenCursorWidth, 0, {}), 256},
      {"no width", CursorPayload(0, 4, square), 256},
      {"wider than the limit", CursorPayload(300, 4, square), 256},
      {"wider than the caller's limit", CursorPayload(4, 4, square), 3},
      // 256 x 256 pixels from a dozen bytes: refused before anything is made.
      {"more pixels than the bytes describe", CursorPayload(256, 256, {1, 2, 3}), 256},
      {"data for a smaller picture", CursorPayload(4, 5, square), 256},
      {"data cut short",
       [&] {
         std::vector<uint8_t> p = CursorPayload(4, 4, square);
         p.erase(p.end() - 3, p.end());
         return p;
       }(),
       256},
      {"reference form", std::vector<uint8_t>(6, 0), 256},
  };
  for (const Case& c : cases) {
    zq::CursorImage image;
    EXPECT_FALSE(zq::UnpackCursorPicture(c.payload.data(), c.payload.size(), image, c.maxSide)) << c.what;
    EXPECT_TRUE(image.rows.empty()) << c.what;
  }
  zq::CursorImage image;
  const std::vector<uint8_t> good = CursorPayload(4, 4, square);
  EXPECT_TRUE(zq::UnpackCursorPicture(good.data(), good.size(), image));
}

TEST(CursorPicture, FormsByPayloadLength) {
  const std::vector<uint8_t> payload = CursorPayload(4, 4, std::vector<uint8_t>(48, 0));
  struct Case {
    size_t n;
    zq::CursorPicForm form;
    uint16_t slot, width;
  } cases[] = {
      {5, zq::CursorPicForm::Short, 0, 0},
      {6, zq::CursorPicForm::Reference, 3, 0},
      {9, zq::CursorPicForm::Cut, 3, 0},
      {14, zq::CursorPicForm::Full, 3, 4},
      {payload.size(), zq::CursorPicForm::Full, 3, 4},
  };
  for (const Case& c : cases) {
    CursorPicInfo info;
    EXPECT_EQ(zq::ReadCursorPicInfo(payload.data(), c.n, info), c.form) << c.n;
    EXPECT_EQ(info.slot, c.slot) << c.n;
    EXPECT_EQ(info.picWidth, c.width) << c.n;
  }
}

}  // namespace
