/*
 * Passes bytes through a circular block, with waits at both ends. Write and Read wait under the
 * lock until the whole count fits or is there, copy outside it, then move their own position under
 * it and wake the other side. Stop ends both waits.
 */
#include "base/threads/BlockingByteRing.h"

#include <cstdlib>
#include <cstring>

#include "base/containers/CheckedAlloc.h"

// At least 2, as one byte always stays unused and a capacity of 1 could hold nothing.
LBlockingByteRing::LBlockingByteRing(uint64_t capacity)
    : capacity_(capacity >= 2 ? capacity : 2), data_(static_cast<uint8_t*>(CheckedMalloc(capacity_))) {}

LBlockingByteRing::~LBlockingByteRing() { CheckedFree(data_); }

uint64_t LBlockingByteRing::Available() const {
  const uint64_t r = read_.load(), w = write_.load();
  // Equal positions mean empty. With capacity 8, r = 6 and w = 2 the data has wrapped: 2 + 8 - 6 =
  // 4 bytes.
  return w >= r ? w - r : w + capacity_ - r;
}

uint64_t LBlockingByteRing::FreeSpace() const { return capacity_ - 1 - Available(); }

bool LBlockingByteRing::IsStopped() const {
  std::lock_guard<std::mutex> hold(lock_);
  return stopped_;
}

LRingWrite LBlockingByteRing::Write(const uint8_t* bytes, uint64_t n) {
  if (n == 0) return LRingWrite::kWritten;
  if (!data_ || n >= capacity_) {
    // It would wait for ever: the sample is lost, and the reader told so.
    overflow_.store(true);
    return LRingWrite::kDropped;
  }
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (FreeSpace() < n) {
      overflow_.store(true);
      writerWaiting_.store(true);
      spaceFreed_.wait(hold, [&] { return stopped_ || FreeSpace() >= n; });
      writerWaiting_.store(false);
    }
    if (stopped_) return LRingWrite::kStopped;
  }
  // Only this side moves the write position, and the reader never reads
  // past it, so the copy needs no lock.
  const uint64_t w = write_.load();
  // With capacity 8, w = 6 and n = 5, 2 bytes go to the end and 3 to the start.
  const uint64_t first = n < capacity_ - w ? n : capacity_ - w;
  std::memcpy(data_ + w, bytes, first);
  if (n > first) std::memcpy(data_, bytes + first, n - first);
  {
    std::lock_guard<std::mutex> hold(lock_);
    write_.store((w + n) % capacity_);
  }
  dataWritten_.notify_all();
  return LRingWrite::kWritten;
}

uint64_t LBlockingByteRing::Read(uint8_t* out, uint64_t n) {
  if (!data_ || n == 0) return 0;
  if (n > capacity_ - 1) n = capacity_ - 1;
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (Available() < n && !stopped_) {
      readerWaiting_.store(true);
      dataWritten_.wait(hold, [&] { return stopped_ || Available() >= n; });
      readerWaiting_.store(false);
    }
    // A stop wins even when enough bytes are there; they stay unread.
    if (stopped_) return 0;
  }
  const uint64_t r = read_.load();
  const uint64_t first = n < capacity_ - r ? n : capacity_ - r;
  std::memcpy(out, data_ + r, first);
  if (n > first) std::memcpy(out + first, data_, n - first);
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Only after the copy: the writer may overwrite these bytes once it sees the space.
    read_.store((r + n) % capacity_);
  }
  spaceFreed_.notify_all();
  return n;
}

void LBlockingByteRing::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
  }
  spaceFreed_.notify_all();
  dataWritten_.notify_all();
}
