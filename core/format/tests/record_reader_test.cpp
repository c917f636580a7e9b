#include "core/format/record_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AddRecord(Bytes& b, uint8_t tag, uint32_t timeMs, const Bytes& payload) {
  b.push_back(tag);
  Put32(b, static_cast<uint32_t>(zq::kRecordHeadSize + payload.size()));
  Put32(b, timeMs);
  b.insert(b.end(), payload.begin(), payload.end());
}

void AddDelimiter(Bytes& b) { b.insert(b.end(), zq::kEofDelimiter, zq::kEofDelimiter + zq::kEofDelimiterSize); }

// AUDIO at 0, a FRAME at 0, a CURSOR at 64, then the delimiter and bytes
// that must never be read as records.
Bytes ThreeRecords() {
  Bytes b;
  AddRecord(b, AUDIO, 0, Bytes(20, 0xA1));
  AddRecord(b, FRAME, 0, Bytes(zq::kScreenBlockSize + 3, 0xF2));
  AddRecord(b, CURSOR, 64, {1, 0, 2, 0});
  AddDelimiter(b);
  AddRecord(b, AUDIO, 128, Bytes(4, 0));
  return b;
}

struct Walked {
  std::vector<zq::RecordInfo> records;
  std::vector<Bytes> payloads;
  zq::RecordReader::End end;
};

Walked Walk(zq::RecordReader& r) {
  Walked w;
  zq::RecordInfo info;
  while (r.Next(info)) {
    Bytes p(r.payloadSize());
    EXPECT_TRUE(r.ReadPayload(p.data(), p.size()));
    w.records.push_back(info);
    w.payloads.push_back(p);
  }
  w.end = r.end();
  return w;
}

std::string TempFile(const Bytes& b) {
  std::string path = ::testing::TempDir() + "record_reader_" + std::to_string(b.size()) + ".bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  return path;
}

TEST(RecordReaderTest, FileAndMemoryGiveTheSameRecordsUpToTheDelimiter) {
  const Bytes b = ThreeRecords();
  zq::RecordReader mem(b.data(), b.size());
  const Walked m = Walk(mem);
  ASSERT_EQ(m.records.size(), 3u);
  EXPECT_EQ(m.end, zq::RecordReader::End::Delimiter);
  EXPECT_EQ(m.records[0].tag, AUDIO);
  EXPECT_EQ(m.records[1].tag, FRAME);
  EXPECT_EQ(m.records[1].offset, 29u);
  EXPECT_EQ(m.records[2].timeMs, 64);
  EXPECT_EQ(m.payloads[2], (Bytes{1, 0, 2, 0}));
  EXPECT_EQ(mem.delimiterOffset(), 29u + 24u + 13u);

  const std::string path = TempFile(b);
  zq::StdFile f(path.c_str(), "rb");
  ASSERT_TRUE(f);
  // A small buffer makes heads and payloads straddle its refills.
  zq::RecordReader file(f.get(), 0, b.size(), 7);
  const Walked w = Walk(file);
  ASSERT_EQ(w.records.size(), m.records.size());
  for (size_t i = 0; i < w.records.size(); ++i) {
    EXPECT_EQ(w.records[i].offset, m.records[i].offset);
    EXPECT_EQ(w.records[i].length, m.records[i].length);
    EXPECT_EQ(w.payloads[i], m.payloads[i]);
  }
  EXPECT_EQ(w.end, zq::RecordReader::End::Delimiter);
  std::remove(path.c_str());
}

TEST(RecordReaderTest, DamagedHeadsEndTheWalkBeforeTheirRecord) {
  struct Case {
    const char* what;
    size_t cut;                // bytes kept of the walked data (0: all)
    uint8_t tag;               // tag written over the second record
    uint32_t length;           // its length field (0: keep)
    zq::RecordReader::End end;
    bool pastLimit;            // a sound head whose record runs past the end
  };
  const Case cases[] = {
      {"unknown tag", 0, 0x42, 0, zq::RecordReader::End::Damaged, false},
      {"frame shorter than its block", 0, FRAME, zq::kFrameMinLength - 1, zq::RecordReader::End::Damaged, false},
      {"cursor shorter than its point", 0, CURSOR, zq::kCursorLength - 1, zq::RecordReader::End::Damaged, false},
      {"length past the end", 0, FRAME, 0x10000, zq::RecordReader::End::Damaged, true},
      {"unknown tag with a length past the end", 0, 0x42, 0x10000, zq::RecordReader::End::Damaged, false},
      {"head cut short", 29 + 7, FRAME, 0, zq::RecordReader::End::Damaged, true},
      {"record cut short", 29 + 20, FRAME, 0, zq::RecordReader::End::Damaged, true},
      {"no room for a head", 29 + 3, FRAME, 0, zq::RecordReader::End::Limit, false},
      {"records end without a delimiter", 29, FRAME, 0, zq::RecordReader::End::Limit, false},
  };
  for (const Case& c : cases) {
    Bytes b = ThreeRecords();
    b[29] = c.tag;
    if (c.length) std::memcpy(&b[30], &c.length, 4);
    const size_t size = c.cut ? c.cut : b.size();
    zq::RecordReader r(b.data(), size);
    const Walked w = Walk(r);
    EXPECT_EQ(w.records.size(), 1u) << c.what;
    EXPECT_EQ(w.end, c.end) << c.what;
    EXPECT_EQ(r.ranPastLimit(), c.pastLimit) << c.what;
    zq::RecordInfo info;
    EXPECT_FALSE(r.Next(info)) << c.what << ": the walk stays ended";
  }
}

TEST(RecordReaderTest, UnknownTagsCanBePassedOverByTheirLength) {
  Bytes b = ThreeRecords();
  b[29] = 0x42;
  zq::RecordReader r(b.data(), b.size());
  r.PassUnknownTags();
  const Walked w = Walk(r);
  ASSERT_EQ(w.records.size(), 3u);
  EXPECT_EQ(w.records[1].tag, 0x42);
  EXPECT_EQ(w.records[2].tag, CURSOR);
  EXPECT_EQ(w.end, zq::RecordReader::End::Delimiter);

  // Still a head long, and inside the limit.
  const uint32_t lengths[] = {zq::kRecordHeadSize - 1, 0x10000};
  for (const uint32_t length : lengths) {
    Bytes c = ThreeRecords();
    c[29] = 0x42;
    std::memcpy(&c[30], &length, 4);
    zq::RecordReader s(c.data(), c.size());
    s.PassUnknownTags();
    EXPECT_EQ(Walk(s).records.size(), 1u) << length;
    EXPECT_EQ(s.end(), zq::RecordReader::End::Damaged) << length;
  }
}

TEST(RecordReaderTest, ReadsStayInsideTheCurrentRecord) {
  const Bytes b = ThreeRecords();
  zq::RecordReader r(b.data(), b.size());
  zq::RecordInfo info;
  Bytes p(64);
  EXPECT_FALSE(r.ReadPayload(p.data(), 1)) << "no record yet";
  ASSERT_TRUE(r.Next(info));
  EXPECT_FALSE(r.ReadPayload(p.data(), 21)) << "one byte more than the payload";
  EXPECT_TRUE(r.ReadPayload(p.data(), 20));
  ASSERT_NE(r.payload(), nullptr);
  EXPECT_EQ(r.payload()[0], 0xA1);
  Bytes whole(info.length);
  ASSERT_TRUE(r.ReadRecord(whole.data()));
  EXPECT_EQ(whole[0], AUDIO);
  EXPECT_EQ(whole.back(), 0xA1);
}

TEST(RecordReaderTest, SeekWalksOnFromTheGivenRecord) {
  const Bytes b = ThreeRecords();
  zq::RecordReader r(b.data(), b.size());
  zq::RecordInfo info;
  while (r.Next(info)) {
  }
  r.Seek(29);
  ASSERT_TRUE(r.Next(info));
  EXPECT_EQ(info.tag, FRAME);
  ASSERT_TRUE(r.Next(info));
  EXPECT_EQ(info.tag, CURSOR);
  // Past the delimiter lies a record only a walk started there finds.
  r.Seek(29 + 24 + 13 + zq::kEofDelimiterSize);
  ASSERT_TRUE(r.Next(info));
  EXPECT_EQ(info.timeMs, 128);
}

}  // namespace
