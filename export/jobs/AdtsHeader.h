// AddAdtsHeader: puts the 7-byte ADTS header (ISO/IEC 14496-3) that the
// AudioSpecificConfig describes in front of one raw AAC frame.
#pragma once

#include <cstdint>

#include "export/jobs/StreamPacket.h"

// out takes the packet's timing and points into buffer. False for a config
// shorter than 2 bytes, an empty payload, a frame too long for the 13-bit
// frame length, or a failed allocation.
bool AddAdtsHeader(const uint8_t* config, uint64_t configLength, const LStreamPacket& packet,
                   LPacketBuffer* buffer, LStreamPacket* out);
