/*
 * Fills in a packet record and turns its header fields into wire bytes. InitTransportPacket resets
 * the record, callers or AddPcrAdaptationField then set fields, and SerializeTsPacketHeader packs
 * them high byte first. The payload and the arrival time are not written here.
 */
#include "export/jobs/TransportPacket.h"

#include <cstring>

void InitTransportPacket(LTsPacket* packet, int32_t streamSlot) {
  *packet = LTsPacket{};
  packet->streamSlot = streamSlot;
}

void AddPcrAdaptationField(LTsPacket* packet, uint64_t pcr27MHz) {
  packet->pid = kTsPcrPid;
  packet->hasAdaptation = true;
  packet->hasPayload = false;
  packet->adaptation.hasPcr = true;
  // 27,000,450 ticks split into base 90,001 and extension 150; the mask wraps the base at 33 bits.
  packet->adaptation.pcrBase = (pcr27MHz / 300) & 0x1FFFFFFFFull;
  packet->adaptation.pcrExtension = static_cast<uint16_t>(pcr27MHz % 300);
  packet->adaptation.length = kTsPacketSize - 4 - 1;  // 183: the whole body
}

int SerializeTsPacketHeader(const LTsPacket& packet, uint8_t* out) {
  out[0] = packet.sync;
  out[1] = static_cast<uint8_t>((packet.errorIndicator ? 0x80 : 0) | (packet.payloadStart ? 0x40 : 0) |
                                (packet.priority ? 0x20 : 0) | ((packet.pid >> 8) & 0x1F));
  out[2] = static_cast<uint8_t>(packet.pid);
  uint8_t control = static_cast<uint8_t>((packet.hasAdaptation ? 2 : 0) | (packet.hasPayload ? 1 : 0));
  out[3] = static_cast<uint8_t>((control << 4) | (packet.continuity & 0x0F));
  if (!packet.hasAdaptation) return 4;
  const LTsAdaptationField& a = packet.adaptation;
  // Capped at 183, so header, length byte and field stay within 188 bytes.
  int length = a.length > kTsPacketSize - 5 ? kTsPacketSize - 5 : a.length;
  out[4] = static_cast<uint8_t>(length);
  // Length 0 is the length byte alone, with no flags byte after it.
  if (length == 0) return 5;
  uint8_t* p = out + 5;
  p[0] = static_cast<uint8_t>((a.discontinuity ? 0x80 : 0) | (a.randomAccess ? 0x40 : 0) | (a.hasPcr ? 0x10 : 0));
  int used = 1;
  if (a.hasPcr && length >= 7) {
    uint64_t base = a.pcrBase;
    p[1] = static_cast<uint8_t>(base >> 25);
    p[2] = static_cast<uint8_t>(base >> 17);
    p[3] = static_cast<uint8_t>(base >> 9);
    p[4] = static_cast<uint8_t>(base >> 1);
    // The base's lowest bit shares this byte with six reserved one bits and the extension's top
    // bit.
    p[5] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E | ((a.pcrExtension >> 8) & 1));
    p[6] = static_cast<uint8_t>(a.pcrExtension);
    used = 7;
  }
  std::memset(p + used, 0xFF, static_cast<size_t>(length - used));
  return 5 + length;
}
