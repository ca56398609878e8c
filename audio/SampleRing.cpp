#include "audio/SampleRing.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "platform/Event.h"

void RingBufferWrite(float* ring, int64_t capacity, int64_t* index, const float* from, int64_t n) {
  // One call moves at most one turn of the ring: more would only overwrite
  // (or re-read) what the same call just moved.
  if (capacity <= 0 || *index < 0 || *index >= capacity) return;
  n = std::min(n, capacity);
  while (n > 0) {
    int64_t part = std::min(n, capacity - *index);
    std::memcpy(ring + *index, from, part * sizeof(float));
    from += part;
    n -= part;
    *index = (*index + part) % capacity;
  }
}

void RingBufferRead(const float* ring, int64_t capacity, int64_t* index, float* to, int64_t n) {
  // One call moves at most one turn of the ring: more would only overwrite
  // (or re-read) what the same call just moved.
  if (capacity <= 0 || *index < 0 || *index >= capacity) return;
  n = std::min(n, capacity);
  while (n > 0) {
    int64_t part = std::min(n, capacity - *index);
    std::memcpy(to, ring + *index, part * sizeof(float));
    to += part;
    n -= part;
    *index = (*index + part) % capacity;
  }
}

LSampleRing::~LSampleRing() {
  Free();
  PlatformCloseHandle(dataEvent);
  PlatformCloseHandle(spaceEvent);
}

bool LSampleRing::Allocate(int64_t samples) {
  Free();
  if (!dataEvent) dataEvent = PlatformCreateEvent(true, false);
  if (!spaceEvent) spaceEvent = PlatformCreateEvent(true, false);
  data = AllocFloatArray(static_cast<uint64_t>(samples + 1));
  if (!data) return false;
  capacity = samples + 1;
  read = write = 0;
  return true;
}

void LSampleRing::Free() {
  CheckedFree(data);
  data = nullptr;
  capacity = 1;
  read = write = 0;
}

int64_t LSampleRing::Push(const float* from, int64_t n) {
  if (!data) return 0;
  n = std::min(n, FreeSpace());
  RingBufferWrite(data, capacity, &write, from, n);
  return n;
}

int64_t LSampleRing::Pop(float* to, int64_t n) {
  if (!data) return 0;
  n = std::min(n, Content());
  RingBufferRead(data, capacity, &read, to, n);
  return n;
}
