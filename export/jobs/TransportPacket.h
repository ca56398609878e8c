// LTsPacket: the 188-byte transport packet record of the M2TS writer (with
// its 4-byte arrival-time header), its set-up, the PCR-only form, and the
// serialisation of its header and adaptation field (ISO/IEC 13818-1).
#pragma once

#include <cstdint>

inline constexpr int kTsPacketSize = 188;
inline constexpr uint16_t kTsPcrPid = 0x1001;

struct LTsAdaptationField {
  uint8_t length = 1;  // adaptation_field_length as it will be written
  bool discontinuity = false;
  bool randomAccess = false;
  bool hasPcr = false;
  uint64_t pcrBase = 0;       // 33 bits, 90 kHz
  uint16_t pcrExtension = 0;  // 9 bits, 27 MHz remainder
};

struct LTsPacket {
  int32_t streamSlot = 0;
  uint8_t arrivalTime[4] = {};  // the M2TS time code header
  uint8_t sync = 0x47;
  bool errorIndicator = false;
  bool payloadStart = false;
  bool priority = false;
  uint16_t pid = 0;
  bool hasAdaptation = false;
  bool hasPayload = true;
  uint8_t continuity = 0;
  LTsAdaptationField adaptation;
};

void InitTransportPacket(LTsPacket* packet, int32_t streamSlot);
// PID 0x1001, an adaptation field holding only the PCR (27 MHz ticks) and
// stuffing that fills the whole 184-byte body; no payload.
void AddPcrAdaptationField(LTsPacket* packet, uint64_t pcr27MHz);
// Writes the 4-byte header and, when present, the adaptation field (its
// length byte, flags, PCR and 0xFF stuffing up to its length) into out (at
// least 188 bytes). Returns the bytes written.
int SerializeTsPacketHeader(const LTsPacket& packet, uint8_t* out);
