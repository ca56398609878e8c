// BuildPesPacket: wraps one whole payload in an MPEG-2 PES packet header
// (ISO/IEC 13818-1) for the transport and program stream writers.
#pragma once

#include <cstdint>

#include "export/jobs/StreamPacket.h"

inline constexpr uint8_t kPesVideoStreamId = 0xE0;

struct LPesPacket {
  LPacketBuffer data;     // header and payload
  int64_t totalLength = 0;
  int64_t pts = -1;       // -1: none
  int64_t dts = -1;
  uint8_t streamId = 0;
};

// pts and dts are 33-bit 90 kHz times, -1 for none (a DTS is written only
// beside a PTS). The 16-bit length holds total - 6, or 0 for a video packet
// too long for it. False when the packet cannot be stored: out of memory, or
// a non-video packet longer than the length field allows.
bool BuildPesPacket(LPesPacket* pes, const uint8_t* payload, uint64_t payloadLength, uint8_t streamId,
                    int64_t pts, int64_t dts);
