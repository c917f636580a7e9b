#include "core/writer/stream_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "plat/base/byte_order.h"

namespace {

constexpr std::memory_order kAcq = std::memory_order_acquire;
constexpr std::memory_order kRel = std::memory_order_release;

}  // namespace

CStreamBuffer::CStreamBuffer(size_t capacity) : capacity_(capacity) {}
CStreamBuffer::~CStreamBuffer() = default;

bool CStreamBuffer::InitInstance() {
  plat::CsLock hold(lock_);
  start_.reset(new (std::nothrow) uint8_t[capacity_ ? capacity_ : 1]);
  highWater_.store(0, kRel);
  writePos_.store(0, kRel);
  readPos_.store(0, kRel);
  stored_.store(0, kRel);
  return start_ != nullptr;
}

size_t CStreamBuffer::Write(const void* source, size_t length) {
  plat::CsLock hold(lock_);
  return DoWrite(source, length);
}

uint8_t* CStreamBuffer::FindSpace(size_t length, size_t* space) {
  *space = 0;
  if (!start_ || length == 0) return nullptr;
  const size_t stored = stored_.load(kAcq);
  if (stored + length > capacity_) return nullptr;
  if (stored == 0) {
    // Nothing is held and no item is handed out: start over at the beginning
    // so that the whole ring is one free stretch.
    readPos_.store(0, kRel);
    writePos_.store(0, kRel);
    highWater_.store(0, kRel);
  }
  size_t wp = writePos_.load(kAcq);
  const size_t rp = readPos_.load(kAcq);
  if (wp >= capacity_) {
    highWater_.store(capacity_, kRel);
    wp = 0;
    writePos_.store(0, kRel);
  }
  if (wp < rp || (wp == rp && stored > 0)) {
    // The held bytes wrap: free space ends at the reader.
    *space = rp - wp;
  } else {
    *space = capacity_ - wp;
    if (*space < length) {
      // The tail is too short: the item goes to the start and the reader
      // skips the bytes between highWater and the end.
      if (rp < length) {
        *space = 0;
        return nullptr;
      }
      highWater_.store(wp, kRel);
      wp = 0;
      writePos_.store(0, kRel);
      *space = rp;
    }
  }
  if (*space < length) {
    *space = 0;
    return nullptr;
  }
  return start_.get() + wp;
}

size_t CStreamBuffer::DoWrite(const void* source, size_t length) {
  size_t space;
  uint8_t* at = FindSpace(length, &space);
  if (!at) return 0;
  std::memcpy(at, source, length);
  const size_t wp = writePos_.load(kAcq) + length;
  writePos_.store(wp, kRel);
  highWater_.store(std::max(highWater_.load(kAcq), wp), kRel);
  stored_.fetch_add(length, std::memory_order_acq_rel);
  return length;
}

size_t CStreamBuffer::Reserve(uint8_t** position, size_t length) {
  plat::CsLock hold(lock_);
  size_t space;
  *position = FindSpace(length, &space);
  return *position ? space : 0;
}

void CStreamBuffer::Commit(uint8_t* position, size_t length) {
  plat::CsLock hold(lock_);
  if (!start_ || position != start_.get() + writePos_.load(kAcq)) return;
  const size_t wp = writePos_.load(kAcq) + length;
  writePos_.store(wp, kRel);
  highWater_.store(std::max(highWater_.load(kAcq), wp), kRel);
  stored_.fetch_add(length, std::memory_order_acq_rel);
}

size_t CStreamBuffer::ContiguousReadable() const {
  const size_t rp = readPos_.load(kAcq);
  const size_t hw = highWater_.load(kAcq);
  return std::min(stored_.load(kAcq), hw > rp ? hw - rp : 0);
}

size_t CStreamBuffer::Peek(uint8_t** position, size_t minimum) {
  plat::CsLock hold(lock_);
  *position = nullptr;
  const size_t stored = stored_.load(kAcq);
  if (!start_ || stored == 0 || stored < minimum) return 0;
  // At highWater the held bytes continue at the start.
  if (readPos_.load(kAcq) >= highWater_.load(kAcq)) readPos_.store(0, kRel);
  const size_t readable = ContiguousReadable();
  uint8_t* item = start_.get() + readPos_.load(kAcq);
  const size_t size = NextItemSize(item, readable);
  if (size == 0 || size < minimum || size > readable) return 0;
  *position = item;
  return size;
}

void CStreamBuffer::Consume(uint8_t* position, size_t length) {
  plat::CsLock hold(lock_);
  if (!start_ || position != start_.get() + readPos_.load(kAcq)) return;
  length = std::min(length, stored_.load(kAcq));
  readPos_.store(readPos_.load(kAcq) + length, kRel);
  stored_.fetch_sub(length, std::memory_order_acq_rel);
}

size_t CStreamBuffer::NextItemSize(const uint8_t*, size_t readable) const {
  return readable;
}

size_t CRecordStreamBuffer::NextItemSize(const uint8_t* item, size_t readable) const {
  return readable >= 10 ? plat::LoadLe<uint32_t>(item + 1) : 0;
}

size_t CScreenStreamBuffer::NextItemSize(const uint8_t* item, size_t readable) const {
  return readable >= 18 ? plat::LoadLe<uint32_t>(item + 5) : 0;
}

size_t CCursorStreamBuffer::NextItemSize(const uint8_t*, size_t readable) const {
  return readable >= 14 ? 14 : 0;
}

// ---- CSyncBuffer ----

CSyncBuffer::CSyncBuffer(uint32_t blockSize, uint32_t blocks)
    : blockSize_(blockSize), capacity_(blockSize * (blocks + 1)) {}
CSyncBuffer::~CSyncBuffer() = default;

bool CSyncBuffer::InitInstance() {
  if (blockSize_ == 0) return false;
  buffer_.reset(new (std::nothrow) uint8_t[capacity_]);
  readPos_.store(0, kRel);
  writePos_.store(0, kRel);
  return buffer_ != nullptr;
}

uint32_t CSyncBuffer::ReadableBytes() const {
  const uint32_t w = writePos_.load(kAcq);
  const uint32_t r = readPos_.load(kAcq);
  return w >= r ? w - r : capacity_ - r + w;
}

uint32_t CSyncBuffer::GetBlock(uint8_t** block) {
  *block = nullptr;
  if (!buffer_) return 0;
  const uint32_t readable = ReadableBytes();
  if (readable < blockSize_) return readable;
  uint32_t r = readPos_.load(kAcq);
  if (r >= capacity_) r = 0;
  *block = buffer_.get() + r;
  return blockSize_;
}

bool CSyncBuffer::ReleaseBlock(const uint8_t* block) {
  if (!buffer_ || ReadableBytes() < blockSize_) return false;
  uint32_t r = readPos_.load(kAcq);
  if (r >= capacity_) r = 0;
  if (block != buffer_.get() + r) return false;
  r += blockSize_;
  if (r >= capacity_) r = 0;
  readPos_.store(r, kRel);
  return true;
}

void CSyncBuffer::MoveToFront() {
  if (!buffer_) return;
  const uint32_t unread = ReadableBytes();
  uint32_t r = readPos_.load(kAcq);
  if (r >= capacity_) r = 0;
  if (r == 0 || unread >= blockSize_) return;
  // Reads go by whole blocks and the capacity is whole blocks, so less than
  // a block unread never wraps, and it lies at least a block past the start.
  std::memcpy(buffer_.get(), buffer_.get() + r, unread);
  readPos_.store(0, kRel);
  writePos_.store(unread, kRel);
}

bool CSyncBuffer::Write(const void* source, uint32_t length) {
  if (!buffer_) return false;
  if (capacity_ - blockSize_ - ReadableBytes() < length) return false;
  const auto* src = static_cast<const uint8_t*>(source);
  uint32_t w = writePos_.load(kAcq);
  const uint32_t first = std::min(length, capacity_ - w);
  std::memcpy(buffer_.get() + w, src, first);
  std::memcpy(buffer_.get(), src + first, length - first);
  w += length;
  if (w >= capacity_) w -= capacity_;
  writePos_.store(w, kRel);
  return true;
}
