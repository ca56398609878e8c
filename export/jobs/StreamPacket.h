// LStreamPacket: one encoded packet on its way from an encoder to a
// container writer, and LPacketBuffer, the growing byte block that the
// repackaging routines write their output packets into.
#pragma once

#include <cstdint>

inline constexpr int64_t kNoPacketTime = INT64_MIN;
inline constexpr int32_t kStreamPacketKey = 1;  // flags bit 0: a key frame

struct LStreamPacket {
  int64_t pts = kNoPacketTime;
  int64_t dts = kNoPacketTime;
  int32_t timeBaseNum = 1;  // times in units of num / den seconds
  int32_t timeBaseDen = 1;
  int32_t flags = 0;
  const uint8_t* data = nullptr;
  int64_t size = 0;
  uint8_t* owned = nullptr;  // the producer's buffer, freed by the producer

  bool IsKeyFrame() const { return (flags & kStreamPacketKey) != 0; }
  // Timing fields, flags and time base of another packet; data untouched.
  void CopyTimingFrom(const LStreamPacket& other) {
    pts = other.pts;
    dts = other.dts;
    timeBaseNum = other.timeBaseNum;
    timeBaseDen = other.timeBaseDen;
    flags = other.flags;
  }
};

// Grows to at least the needed size, doubling the capacity when that is
// larger; the bytes written so far are kept.
struct LPacketBuffer {
  uint8_t* bytes = nullptr;  // CheckedMalloc'd
  uint64_t length = 0;
  uint64_t capacity = 0;

  LPacketBuffer() = default;
  ~LPacketBuffer();
  LPacketBuffer(const LPacketBuffer&) = delete;
  LPacketBuffer& operator=(const LPacketBuffer&) = delete;

  // False, buffer unchanged, when memory runs out (reported).
  bool Reserve(uint64_t needed);
  // Appends count bytes; false when the buffer cannot grow.
  bool Append(const void* data, uint64_t count);
};
