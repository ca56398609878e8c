/*
 * Turns one raw AAC packet into a self-contained ADTS frame by writing seven header bytes, built
 * from the two-byte codec config, ahead of the payload. On failure *out is left untouched.
 */
#include "export/jobs/AdtsHeader.h"

bool AddAdtsHeader(const uint8_t* config, uint64_t configLength, const LStreamPacket& packet,
                   LPacketBuffer* buffer, LStreamPacket* out) {
  if (!config || configLength < 2 || !packet.data || packet.size <= 0) return false;
  uint64_t frame = static_cast<uint64_t>(packet.size) + 7;
  if (frame > 0x1FFF) return false;  // the header's frame length has 13 bits
  uint8_t c = config[0];
  uint8_t b = config[1];
  // Fields straddle the two bytes: config 12 10 (hex) gives object type 2, profile 1, sampling
  // index 4 and 2 channels.
  int objectType = c >> 3;
  int profile = c < 8 ? 0 : objectType - 1;
  int samplingIndex = ((c << 1) & 0x0F) | (b >> 7);
  int channels = (b >> 3) & 0x0F;
  uint8_t header[7];
  header[0] = 0xFF;
  header[1] = 0xF1;  // MPEG-4, layer 0, no CRC
  header[2] = static_cast<uint8_t>(((profile & 3) << 6) | (samplingIndex << 2) | (channels >> 2));
  header[3] = static_cast<uint8_t>(((channels & 3) << 6) | ((frame >> 11) & 3));
  header[4] = static_cast<uint8_t>(frame >> 3);
  header[5] = static_cast<uint8_t>((frame << 5) | 0x1F);
  header[6] = 0xFC;  // buffer fullness 0x7FF, one raw data block
  buffer->length = 0;
  if (!buffer->Reserve(frame)) return false;
  buffer->Append(header, 7);
  buffer->Append(packet.data, static_cast<uint64_t>(packet.size));
  out->CopyTimingFrom(packet);
  // The packet borrows the buffer's bytes, so it holds only until the buffer is reused or freed.
  out->data = buffer->bytes;
  out->size = static_cast<int64_t>(frame);
  out->owned = nullptr;
  return true;
}
