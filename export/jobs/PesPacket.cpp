#include "export/jobs/PesPacket.h"

namespace {

// The 5-byte time stamp: prefix nibble, bits 32..30, 29..15 and 14..0 of the
// 33-bit value, each group closed by a marker bit.
void PutTimeStamp(uint8_t* p, uint8_t prefix, int64_t value) {
  uint64_t v = static_cast<uint64_t>(value) & 0x1FFFFFFFFull;
  p[0] = static_cast<uint8_t>((prefix << 4) | ((v >> 29) & 0x0E) | 1);
  p[1] = static_cast<uint8_t>(v >> 22);
  p[2] = static_cast<uint8_t>(((v >> 14) & 0xFE) | 1);
  p[3] = static_cast<uint8_t>(v >> 7);
  p[4] = static_cast<uint8_t>(((v << 1) & 0xFE) | 1);
}

}  // namespace

bool BuildPesPacket(LPesPacket* pes, const uint8_t* payload, uint64_t payloadLength, uint8_t streamId,
                    int64_t pts, int64_t dts) {
  bool hasPts = pts >= 0;
  bool hasDts = hasPts && dts >= 0;
  uint64_t header = 9 + (hasPts ? 5 : 0) + (hasDts ? 5 : 0);
  uint64_t total = payloadLength + header;
  uint64_t lengthField = total - 6;
  if (lengthField > 0xFFFF) {
    // Only video may leave the length open; anything else would be cut.
    if (streamId != kPesVideoStreamId) return false;
    lengthField = 0;
  }
  pes->data.length = 0;
  if (!pes->data.Reserve(total)) return false;
  uint8_t* p = pes->data.bytes;
  p[0] = 0;
  p[1] = 0;
  p[2] = 1;
  p[3] = streamId;
  p[4] = static_cast<uint8_t>(lengthField >> 8);
  p[5] = static_cast<uint8_t>(lengthField);
  p[6] = 0x84;  // marker bits "10", data alignment
  p[7] = hasDts ? 0xC0 : hasPts ? 0x80 : 0x00;
  p[8] = static_cast<uint8_t>(header - 9);
  if (hasDts) {
    PutTimeStamp(p + 9, 3, pts);
    PutTimeStamp(p + 14, 1, dts);
  } else if (hasPts) {
    PutTimeStamp(p + 9, 2, pts);
  }
  pes->data.length = header;
  if (!pes->data.Append(payload, payloadLength)) return false;
  pes->totalLength = static_cast<int64_t>(total);
  pes->pts = hasPts ? pts : -1;
  pes->dts = hasDts ? dts : -1;
  pes->streamId = streamId;
  return true;
}
