#pragma once
// Rings that carry the recording threads' output to the record multiplexer.
//
// CStreamBuffer holds variable-size items that are never split across the
// ring's end, so a reader gets a pointer to a whole item without copying.
// The item kinds differ only in how the size of the next item is read.
// All operations but StoredBytes run under the ring's lock; several writers
// and one reader may use it.  Reserve/Commit is for a single writer only
// (the space handed out is not held between the two calls).
//
// CSyncBuffer is a ring of fixed-size PCM blocks with exactly one writer and
// one reader and no lock: each side moves only its own position.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "plat/base/export.h"
#include "plat/base/sync.h"

class BRV_EXPORT CStreamBuffer {
 public:
  explicit CStreamBuffer(size_t capacity);
  virtual ~CStreamBuffer();
  CStreamBuffer(const CStreamBuffer&) = delete;
  CStreamBuffer& operator=(const CStreamBuffer&) = delete;

  // True when the memory was allocated.  Any thread, once.
  virtual bool InitInstance();
  // Appends one item; length, or 0 when it does not fit.  Any thread.
  virtual size_t Write(const void* source, size_t length);

  // Contiguous free bytes (>= length) at *position, or 0.  Writer thread.
  size_t Reserve(uint8_t** position, size_t length);
  // Makes length bytes written at the reserved position visible.  Writer thread.
  void Commit(uint8_t* position, size_t length);

  // Size of the next item with *position pointing at it, or 0 when no whole
  // item of at least `minimum` bytes is there.  Reader thread.
  size_t Peek(uint8_t** position, size_t minimum);
  // Releases the item returned by Peek.  Reader thread.
  void Consume(uint8_t* position, size_t length);

  // Bytes held; read without the lock (a snapshot).  Any thread.
  size_t StoredBytes() const { return stored_.load(std::memory_order_acquire); }
  size_t Capacity() const { return capacity_; }

 protected:
  // Called under the lock.
  virtual size_t DoWrite(const void* source, size_t length);
  // Size of the item at readPos, 0 when not enough bytes are readable.
  // `item` points at readPos and `readable` bytes are contiguous there.
  virtual size_t NextItemSize(const uint8_t* item, size_t readable) const;

 private:
  // Finds contiguous room for length bytes; may wrap writePos.  Under the lock.
  uint8_t* FindSpace(size_t length, size_t* space);
  size_t ContiguousReadable() const;

  const size_t capacity_;
  std::unique_ptr<uint8_t[]> start_;
  std::atomic<size_t> highWater_{0};
  std::atomic<size_t> writePos_{0};
  std::atomic<size_t> readPos_{0};
  std::atomic<size_t> stored_{0};
  plat::CriticalSection lock_;
};

// Records (AUDIO, VIDEO, VIDEX): the u32 length at item offset 1.
class CRecordStreamBuffer : public CStreamBuffer {
 public:
  using CStreamBuffer::CStreamBuffer;

 protected:
  size_t NextItemSize(const uint8_t* item, size_t readable) const override;
};

// Screen items: the u32 item size at offset 5 (after the cursor prefix and
// the flag byte).
class CScreenStreamBuffer : public CStreamBuffer {
 public:
  using CStreamBuffer::CStreamBuffer;

 protected:
  size_t NextItemSize(const uint8_t* item, size_t readable) const override;
};

// CURSOR_NODE items of 14 bytes.
class CCursorStreamBuffer : public CStreamBuffer {
 public:
  using CStreamBuffer::CStreamBuffer;

 protected:
  size_t NextItemSize(const uint8_t* item, size_t readable) const override;
};

// Capacities of the recording's rings.
namespace streamcap {
inline constexpr size_t kAudioRecords = 0x320000;
inline constexpr size_t kScreen = 46080000;
inline constexpr size_t kCursor = 12600;
// kVideo: ten seconds of raw 32-bit pictures.
constexpr size_t Camera(int width, int height, int fps) {
  return size_t{10} * width * height * 4 * fps;
}
}  // namespace streamcap

class BRV_EXPORT CSyncBuffer {
 public:
  // Room for `blocks` unread blocks; one more block of memory stays free.
  CSyncBuffer(uint32_t blockSize, uint32_t blocks);
  ~CSyncBuffer();
  CSyncBuffer(const CSyncBuffer&) = delete;
  CSyncBuffer& operator=(const CSyncBuffer&) = delete;

  // True when the memory was allocated.
  bool InitInstance();
  // blockSize with *block set when a whole block is readable, else the
  // readable byte count and *block = nullptr.  Reader thread.
  uint32_t GetBlock(uint8_t** block);
  // True when `block` is the current read block and was released.  Reader thread.
  bool ReleaseBlock(const uint8_t* block);
  // True when all length bytes were stored, false when they do not fit.  Writer thread.
  bool Write(const void* source, uint32_t length);

  uint32_t ReadableBytes() const;
  // For a ring whose reader and writer are one thread: when less than a
  // block is unread, moves it to the start, so that a ring which never holds
  // much keeps to its first pages instead of touching all of its memory.
  void MoveToFront();
  uint32_t BlockSize() const { return blockSize_; }
  uint32_t Capacity() const { return capacity_; }

 private:
  const uint32_t blockSize_;
  const uint32_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
  std::atomic<uint32_t> readPos_{0};
  std::atomic<uint32_t> writePos_{0};
};

namespace syncblocks {
inline constexpr uint32_t kPcmBlock = 4096;
inline constexpr uint32_t kWave = 1600;        // kWave, kSysWave
inline constexpr uint32_t kCorrection = 16000; // drift-correction ring
inline constexpr uint32_t kAudioTrack = 16000;
}  // namespace syncblocks
