#include "core/writer/stream_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A record-kind item: tag, u32 length, then filler bytes of value `fill`.
std::vector<uint8_t> Record(uint32_t length, uint8_t fill) {
  std::vector<uint8_t> r(length, fill);
  r[0] = 0xFE;
  std::memcpy(r.data() + 1, &length, 4);
  return r;
}

size_t PeekAndConsume(CStreamBuffer& b, std::vector<uint8_t>* out = nullptr) {
  uint8_t* p;
  size_t n = b.Peek(&p, 10);
  if (n) {
    if (out) out->assign(p, p + n);
    b.Consume(p, n);
  }
  return n;
}

TEST(StreamBuffer, ItemThatDoesNotFitBeforeTheEndGoesToTheStart) {
  CRecordStreamBuffer b(100);
  ASSERT_EQ(b.InitInstance(), 1);
  ASSERT_EQ(b.Write(Record(40, 1).data(), 40), 40u);
  ASSERT_EQ(b.Write(Record(40, 2).data(), 40), 40u);
  ASSERT_EQ(PeekAndConsume(b), 40u);  // readPos 40, writePos 80
  // 20 bytes left at the end, 40 free at the start.
  ASSERT_EQ(b.Write(Record(30, 3).data(), 30), 30u);
  EXPECT_EQ(b.StoredBytes(), 70u);
  std::vector<uint8_t> got;
  ASSERT_EQ(PeekAndConsume(b, &got), 40u);
  EXPECT_EQ(got[20], 2);
  // The reader skips the 20 unused bytes at the end.
  ASSERT_EQ(PeekAndConsume(b, &got), 30u);
  EXPECT_EQ(got[20], 3);
  EXPECT_EQ(b.StoredBytes(), 0u);
  EXPECT_EQ(PeekAndConsume(b), 0u);
}

TEST(StreamBuffer, RefusesWhatDoesNotFitContiguously) {
  struct Case {
    const char* name;
    std::vector<uint32_t> writes;  // item lengths written first
    int consumed;                  // items consumed after them
    uint32_t next;                 // the item to try
    bool fits;
  };
  const Case cases[] = {
      {"larger than capacity", {}, 0, 101, false},
      {"exactly the capacity", {}, 0, 100, true},
      {"over the stored total", {60}, 0, 41, false},
      {"fits at the end", {60}, 0, 40, true},
      {"neither end nor start", {30, 40}, 1, 31, false},  // 30 at end, 30 at start
      {"start is enough", {30, 40}, 1, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordStreamBuffer b(100);
    ASSERT_EQ(b.InitInstance(), 1);
    for (uint32_t len : c.writes) ASSERT_EQ(b.Write(Record(len, 7).data(), len), len);
    for (int i = 0; i < c.consumed; ++i) ASSERT_GT(PeekAndConsume(b), 0u);
    const size_t stored = b.StoredBytes();
    EXPECT_EQ(b.Write(Record(c.next, 9).data(), c.next), c.fits ? c.next : 0u);
    EXPECT_EQ(b.StoredBytes(), stored + (c.fits ? c.next : 0));
  }
}

// Wrapped and full up to the reader with a skipped tail: no room even though
// fewer bytes than the capacity are stored.
TEST(StreamBuffer, WrappedRingDoesNotOverwriteUnreadItems) {
  CRecordStreamBuffer b(100);
  ASSERT_EQ(b.InitInstance(), 1);
  ASSERT_EQ(b.Write(Record(40, 1).data(), 40), 40u);
  ASSERT_EQ(b.Write(Record(40, 2).data(), 40), 40u);
  ASSERT_EQ(PeekAndConsume(b), 40u);
  ASSERT_EQ(b.Write(Record(40, 3).data(), 40), 40u);  // at the start, up to the reader
  EXPECT_EQ(b.Write(Record(10, 4).data(), 10), 0u);
  std::vector<uint8_t> got;
  ASSERT_EQ(PeekAndConsume(b, &got), 40u);
  EXPECT_EQ(got[30], 2);
  ASSERT_EQ(PeekAndConsume(b, &got), 40u);
  EXPECT_EQ(got[30], 3);
}

TEST(StreamBuffer, ItemKindsReadTheirSize) {
  uint8_t bytes[32] = {};
  const uint32_t recordLen = 12, screenLen = 20;
  std::memcpy(bytes + 1, &recordLen, 4);
  std::memcpy(bytes + 5, &screenLen, 4);
  struct Case {
    const char* name;
    std::unique_ptr<CStreamBuffer> buffer;
    size_t written;
    size_t expected;
  };
  Case cases[] = {
      {"record", std::make_unique<CRecordStreamBuffer>(64), 12, 12},
      {"record too short", std::make_unique<CRecordStreamBuffer>(64), 9, 0},
      {"screen", std::make_unique<CScreenStreamBuffer>(64), 20, 20},
      {"screen too short", std::make_unique<CScreenStreamBuffer>(64), 17, 0},
      {"cursor", std::make_unique<CCursorStreamBuffer>(64), 28, 14},
      {"cursor too short", std::make_unique<CCursorStreamBuffer>(64), 13, 0},
      {"plain", std::make_unique<CStreamBuffer>(64), 7, 7},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.buffer->InitInstance(), 1);
    ASSERT_EQ(c.buffer->Write(bytes, c.written), c.written);
    uint8_t* p;
    EXPECT_EQ(c.buffer->Peek(&p, 1), c.expected);
  }
}

TEST(StreamBuffer, ReserveAndCommitWriteInPlace) {
  CRecordStreamBuffer b(64);
  ASSERT_EQ(b.InitInstance(), 1);
  uint8_t* at;
  ASSERT_GE(b.Reserve(&at, 20), 20u);
  EXPECT_EQ(b.StoredBytes(), 0u);
  auto r = Record(20, 5);
  std::memcpy(at, r.data(), r.size());
  b.Commit(at, 20);
  std::vector<uint8_t> got;
  ASSERT_EQ(PeekAndConsume(b, &got), 20u);
  EXPECT_EQ(got, r);
  EXPECT_EQ(b.Reserve(&at, 65), 0u);
}

// One writer of variable-size records, one reader; every byte is checked.
// The writer copies items in (Write) or codes them in place (Reserve/Commit).
void MoveAMillionItems(bool inPlace) {
  constexpr uint32_t kItems = 1000000;
  CRecordStreamBuffer b(1 << 16);
  ASSERT_EQ(b.InitInstance(), 1);
  uint64_t sentSum = 0;
  std::thread writer([&] {
    std::vector<uint8_t> scratch(300);
    for (uint32_t i = 0; i < kItems; ++i) {
      const uint32_t len = 10 + (i * 7919u) % 290;
      uint8_t* item = scratch.data();
      if (inPlace)
        while (b.Reserve(&item, len) == 0) std::this_thread::yield();
      item[0] = 0xFE;
      std::memcpy(item + 1, &len, 4);
      std::memcpy(item + 5, &i, 4);
      for (uint32_t k = 9; k < len; ++k) item[k] = static_cast<uint8_t>(i + k);
      if (inPlace)
        b.Commit(item, len);
      else
        while (b.Write(item, len) == 0) std::this_thread::yield();
      sentSum += i + len;
    }
  });
  uint64_t gotSum = 0;
  uint32_t bad = 0;
  for (uint32_t i = 0; i < kItems;) {
    uint8_t* p;
    const size_t n = b.Peek(&p, 10);
    if (!n) {
      std::this_thread::yield();
      continue;
    }
    uint32_t seq;
    std::memcpy(&seq, p + 5, 4);
    if (seq != i || n != 10 + (i * 7919u) % 290) ++bad;
    for (size_t k = 9; k < n; ++k) bad += p[k] != static_cast<uint8_t>(seq + k);
    gotSum += seq + n;
    b.Consume(p, n);
    ++i;
  }
  writer.join();
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(gotSum, sentSum);
  EXPECT_EQ(b.StoredBytes(), 0u);
}

TEST(StreamBuffer, TwoThreadsMoveAMillionItems) { MoveAMillionItems(false); }
TEST(StreamBuffer, TwoThreadsMoveAMillionItemsCodedInPlace) { MoveAMillionItems(true); }

TEST(SyncBuffer, HoldsAtMostItsBlockCount) {
  CSyncBuffer b(4096, 1600);
  ASSERT_EQ(b.InitInstance(), 1);
  std::vector<uint8_t> block(4096, 1);
  int written = 0;
  while (b.Write(block.data(), 4096)) ++written;
  EXPECT_EQ(written, 1600);
  EXPECT_EQ(b.Capacity(), 4096u * 1601);
  uint8_t* p;
  ASSERT_EQ(b.GetBlock(&p), 4096u);
  EXPECT_EQ(b.ReleaseBlock(p), 1);
  EXPECT_EQ(b.Write(block.data(), 4096), 1);
  EXPECT_EQ(b.Write(block.data(), 1), 0);
}

TEST(SyncBuffer, PartialBlocksAndWrongReleases) {
  CSyncBuffer b(8, 3);  // 32 bytes of memory
  ASSERT_EQ(b.InitInstance(), 1);
  uint8_t data[12];
  for (int i = 0; i < 12; ++i) data[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(b.Write(data, 12), 1);
  uint8_t* p;
  ASSERT_EQ(b.GetBlock(&p), 8u);
  EXPECT_EQ(b.ReleaseBlock(p + 1), 0);
  EXPECT_EQ(b.ReleaseBlock(p), 1);
  EXPECT_EQ(b.GetBlock(&p), 4u);  // only 4 bytes readable
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(b.ReleaseBlock(nullptr), 0);
  // A write split at the end of the memory reads back in one block.
  ASSERT_EQ(b.Write(data, 12), 1);  // 16 readable, wraps
  ASSERT_EQ(b.GetBlock(&p), 8u);
  EXPECT_EQ(std::memcmp(p, "\x08\x09\x0a\x0b\x00\x01\x02\x03", 8), 0);
  b.ReleaseBlock(p);
  ASSERT_EQ(b.GetBlock(&p), 8u);
  EXPECT_EQ(std::memcmp(p, "\x04\x05\x06\x07\x08\x09\x0a\x0b", 8), 0);
}

TEST(SyncBuffer, TwoThreadsMoveAMillionBlocks) {
  constexpr uint32_t kBlocks = 1000000;
  CSyncBuffer b(64, 200);
  ASSERT_EQ(b.InitInstance(), 1);
  uint64_t sentSum = 0;
  std::thread writer([&] {
    uint8_t block[64];
    for (uint32_t i = 0; i < kBlocks; ++i) {
      for (int k = 0; k < 64; ++k) block[k] = static_cast<uint8_t>(i * 31 + k);
      std::memcpy(block, &i, 4);
      while (!b.Write(block, 64)) std::this_thread::yield();
      sentSum += i;
    }
  });
  uint64_t gotSum = 0;
  uint32_t bad = 0;
  for (uint32_t i = 0; i < kBlocks;) {
    uint8_t* p;
    if (b.GetBlock(&p) != 64 || !p) {
      std::this_thread::yield();
      continue;
    }
    uint32_t seq;
    std::memcpy(&seq, p, 4);
    bad += seq != i;
    for (int k = 4; k < 64; ++k) bad += p[k] != static_cast<uint8_t>(seq * 31 + k);
    gotSum += seq;
    ASSERT_EQ(b.ReleaseBlock(p), 1);
    ++i;
  }
  writer.join();
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(gotSum, sentSum);
}

}  // namespace

// The drift-correction ring: written in lengths that are not whole blocks,
// read by blocks, moved to the front between passes.  The stream stays the
// same and the ring keeps to its first blocks.
TEST(SyncBuffer, MovedToFrontKeepsTheStreamAndItsFirstBlocks) {
  CSyncBuffer ring(4096, 64);
  ASSERT_TRUE(ring.InitInstance());
  std::vector<uint8_t> sent, got;
  const uint8_t* base = nullptr;
  size_t furthest = 0;
  const uint32_t lengths[] = {4090, 4102, 4096, 17, 8000, 1, 12290};
  for (int pass = 0; pass < 2000; ++pass) {
    std::vector<uint8_t> chunk(lengths[pass % 7]);
    for (auto& c : chunk) c = static_cast<uint8_t>(sent.size() + (&c - chunk.data()) * 7 / 5);
    ASSERT_TRUE(ring.Write(chunk.data(), static_cast<uint32_t>(chunk.size()))) << "pass " << pass;
    sent.insert(sent.end(), chunk.begin(), chunk.end());
    if (pass % 3 == 0) ring.MoveToFront();  // with a block or more unread: nothing moves
    uint8_t* block;
    while (ring.GetBlock(&block) == 4096 && block) {
      if (!base) base = block;
      furthest = std::max(furthest, static_cast<size_t>(block - base));
      got.insert(got.end(), block, block + 4096);
      ASSERT_TRUE(ring.ReleaseBlock(block));
    }
    ring.MoveToFront();
  }
  ASSERT_EQ(got.size(), sent.size() / 4096 * 4096);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), sent.begin())) << "the stream changed";
  EXPECT_LE(furthest, 3u * 4096) << "the ring walked through its memory";
}
