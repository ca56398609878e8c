// LMediaPacket: one compressed packet as demultiplexers deliver it and
// decoders take it. The caller owns the record and reuses it from read to
// read, so that one payload buffer serves a whole read loop.
#pragma once

#include <cstdint>

// Time stamps of a packet that has none.
inline constexpr int64_t kNoTimestamp = INT64_MIN;

struct LMediaPacket {
  int64_t pts = kNoTimestamp;  // presentation time in time-base units
  int64_t dts = kNoTimestamp;  // decode time
  int32_t timeBaseNum = 0;     // an MP4 track's packets: 1 / timescale
  int32_t timeBaseDen = 0;
  int32_t keyFrame = 0;        // 1 for a sync sample
  const uint8_t* data = nullptr;  // the payload (often inside buffer)
  int64_t size = 0;
  uint8_t* buffer = nullptr;  // owned
  int64_t capacity = 0;

  LMediaPacket() = default;
  LMediaPacket(const LMediaPacket&) = delete;
  LMediaPacket& operator=(const LMediaPacket&) = delete;
  ~LMediaPacket() { FreeBuffer(); }

  // The owned buffer with room for bytes: kept when it is large enough,
  // otherwise freed and allocated at exactly that size. Null, with capacity
  // 0, when the allocation fails or bytes is negative.
  uint8_t* ReserveBuffer(int64_t bytes);
  void FreeBuffer();
};
