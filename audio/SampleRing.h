// LSampleRing: a single-producer, single-consumer ring of float samples
// with a data event (signalled after a push) and a space event (after a
// pop), and the wrapping copies it is built on.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/Waitable.h"

// Copy n floats into or out of a circular buffer of `capacity` at *index,
// wrapping, and move *index on. At most capacity floats move per call; an
// index outside the ring moves nothing.
void RingBufferWrite(float* ring, int64_t capacity, int64_t* index, const float* from, int64_t n);
void RingBufferRead(const float* ring, int64_t capacity, int64_t* index, float* to, int64_t n);

class LSampleRing {
 public:
  LSampleRing() = default;
  ~LSampleRing();
  LSampleRing(const LSampleRing&) = delete;
  LSampleRing& operator=(const LSampleRing&) = delete;

  // Room for `samples` (capacity samples + 1); false when memory runs out.
  bool Allocate(int64_t samples);
  void Free();
  bool IsAllocated() const { return data != nullptr; }

  // The caller holds `lock` for the rest.
  int64_t Content() const { return ((write - read) % capacity + capacity) % capacity; }
  int64_t FreeSpace() const { return ((read - write - 1) % capacity + capacity) % capacity; }
  // At most FreeSpace() samples are pushed and Content() popped; the counts done.
  int64_t Push(const float* from, int64_t n);
  int64_t Pop(float* to, int64_t n);
  void Empty() { read = write; }

  std::mutex lock;
  int64_t capacity = 1;
  float* data = nullptr;
  int64_t read = 0;
  int64_t write = 0;
  PlatformHandle dataEvent = nullptr;   // manual reset
  PlatformHandle spaceEvent = nullptr;  // manual reset
  int64_t reserve = 0;
};
