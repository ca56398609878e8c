// LBlockingByteRing: the byte ring between one writer thread (a device's
// streaming thread) and one reader thread (a demuxer's read callback). A
// write goes in whole or waits for space; a read takes exactly what it asks
// for or waits for data; Stop releases both. Positions are atomic and moved
// only by their own side; a mutex and two condition variables carry the
// waits, so no notice is lost between a test of the ring and a wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

enum class LRingWrite { kWritten, kStopped, kDropped };

class LBlockingByteRing {
 public:
  // The ring holds at most capacity - 1 bytes. The block is allocated here;
  // IsUsable tells whether that worked (an unusable ring drops every write
  // and reads nothing).
  explicit LBlockingByteRing(uint64_t capacity);
  ~LBlockingByteRing();
  LBlockingByteRing(const LBlockingByteRing&) = delete;
  LBlockingByteRing& operator=(const LBlockingByteRing&) = delete;

  bool IsUsable() const { return data_ != nullptr; }
  uint64_t Capacity() const { return capacity_; }

  // Writes the n bytes whole, waiting while there is not room for all of
  // them (the overflow flag is set when it has to wait). A block that could
  // never fit (n >= capacity) is dropped at once with the overflow flag set.
  // kStopped when the ring is stopped before the bytes went in.
  LRingWrite Write(const uint8_t* bytes, uint64_t n);
  // Reads exactly n bytes, n clamped to capacity - 1, waiting until they are
  // there; 0 when the ring is stopped first.
  uint64_t Read(uint8_t* out, uint64_t n);

  // Releases every waiting side; later writes and reads fail at once.
  void Stop();
  bool IsStopped() const;
  // The overflow flag, cleared by taking it.
  bool TakeOverflow() { return overflow_.exchange(false); }

  uint64_t Available() const;
  uint64_t FreeSpace() const;
  // A writer waits for space / a reader waits for data (tests watch these).
  bool WriterWaiting() const { return writerWaiting_.load(); }
  bool ReaderWaiting() const { return readerWaiting_.load(); }

 private:
  uint64_t capacity_;
  uint8_t* data_;
  std::atomic<uint64_t> read_{0};
  std::atomic<uint64_t> write_{0};
  std::atomic<bool> overflow_{false};
  std::atomic<bool> writerWaiting_{false};
  std::atomic<bool> readerWaiting_{false};
  mutable std::mutex lock_;
  std::condition_variable spaceFreed_;
  std::condition_variable dataWritten_;
  bool stopped_ = false;
};
