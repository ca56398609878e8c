/*
 * Builds complete table packets in place and works out stuffing for payload packets. BuildPat and
 * BuildPmt share one path: PutTableHeader writes four bytes, a zero pointer field puts the section
 * at byte 5, entries are added while they fit, and FinishSection closes it. Their output must have
 * room for 188 bytes. AddTsStuffing only changes the packet record; the 0xFF bytes appear when
 * SerializeTsPacketHeader writes it.
 */
#include "export/jobs/TsTables.h"

#include <cstring>

namespace {

constexpr int kBody = kTsPacketSize - 4;  // 184

// Header of a table packet: payload only, unit start, the table's PID.
void PutTableHeader(uint8_t* packet, uint16_t pid, uint8_t continuity) {
  LTsPacket header;
  header.pid = pid;
  header.payloadStart = true;
  header.continuity = continuity;
  SerializeTsPacketHeader(header, packet);
}

// Closes the section begun at section (table id at [0]) whose body ends
// at end: writes its length, appends the CRC and fills the packet.
void FinishSection(uint8_t* packet, uint8_t* section, uint8_t* end) {
  // Counts what follows the section's first 3 bytes, plus the 4-byte CRC: a PAT with one program
  // has 12 bytes so far, giving 12 - 3 + 4 = 13.
  uint32_t sectionLength = static_cast<uint32_t>(end - section) - 3 + 4;
  section[1] = static_cast<uint8_t>(0xB0 | ((sectionLength >> 8) & 0x0F));
  section[2] = static_cast<uint8_t>(sectionLength);
  // The length bytes are covered by the CRC, so they must be set first.
  uint32_t crc = MpegCrc32(section, static_cast<uint64_t>(end - section));
  end[0] = static_cast<uint8_t>(crc >> 24);
  end[1] = static_cast<uint8_t>(crc >> 16);
  end[2] = static_cast<uint8_t>(crc >> 8);
  end[3] = static_cast<uint8_t>(crc);
  end += 4;
  std::memset(end, 0xFF, static_cast<size_t>(packet + kTsPacketSize - end));
}

}  // namespace

uint32_t MpegCrc32(const uint8_t* data, uint64_t length) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint64_t i = 0; i < length; ++i) {
    crc ^= static_cast<uint32_t>(data[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
  }
  return crc;
}

void AddTsStuffing(LTsPacket* packet, int payloadBytes) {
  if (payloadBytes < 0 || payloadBytes > kBody) return;
  LTsAdaptationField& a = packet->adaptation;
  int used = packet->hasAdaptation ? 1 + a.length : 0;
  int room = kBody - used - payloadBytes;
  if (room <= 0) return;
  if (packet->hasAdaptation) {
    // With length 1 and a 100-byte payload, used is 2 and room 82, so length becomes 83 and 4 + 1
    // + 83 + 100 = 188.
    a.length = static_cast<uint8_t>(a.length + room);
  } else {
    // A new field: its length byte takes one of the free bytes.
    packet->hasAdaptation = true;
    a = LTsAdaptationField{};
    // A payload of 183 leaves room 1 and so length 0, just the length byte.
    a.length = static_cast<uint8_t>(room - 1);
  }
}

void BuildPat(uint8_t* packet, const LTsProgram* programs, int count, uint8_t continuity) {
  PutTableHeader(packet, 0, continuity);
  packet[4] = 0;  // pointer field
  uint8_t* s = packet + 5;
  s[0] = 0x00;               // table id
  s[3] = 0x00;               // transport stream id 1
  s[4] = 0x01;
  s[5] = 0xC1;               // version 0, current
  s[6] = 0x00;               // section number
  s[7] = 0x00;               // last section number
  uint8_t* p = s + 8;
  // Each pass needs 4 bytes for the entry and 4 kept for the CRC, which lets 42 programs in.
  for (int i = 0; i < count && p + 4 + 4 <= packet + kTsPacketSize; ++i) {
    p[0] = static_cast<uint8_t>(programs[i].number >> 8);
    p[1] = static_cast<uint8_t>(programs[i].number);
    p[2] = static_cast<uint8_t>(0xE0 | ((programs[i].pmtPid >> 8) & 0x1F));
    p[3] = static_cast<uint8_t>(programs[i].pmtPid);
    p += 4;
  }
  FinishSection(packet, s, p);
}

void BuildPmt(uint8_t* packet, uint16_t pmtPid, const uint8_t* programDescriptors, int programDescriptorLength,
              const LTsStream* streams, int count, uint8_t continuity) {
  PutTableHeader(packet, pmtPid, continuity);
  packet[4] = 0;
  uint8_t* s = packet + 5;
  uint8_t* const limit = packet + kTsPacketSize - 4;  // room for the CRC
  s[0] = 0x02;
  s[3] = 0x00;  // program 1
  s[4] = 0x01;
  s[5] = 0xC1;
  s[6] = 0x00;
  s[7] = 0x00;
  s[8] = static_cast<uint8_t>(0xE0 | (kTsPcrPid >> 8));
  s[9] = static_cast<uint8_t>(kTsPcrPid & 0xFF);
  // Starts past s[10] and s[11], which wait until the descriptor length is known.
  uint8_t* p = s + 12;
  int programInfo = 0;
  // Program descriptors go in whole or not at all; when left out, their length is written as 0.
  if (programDescriptors && programDescriptorLength > 0 && p + programDescriptorLength <= limit) {
    std::memcpy(p, programDescriptors, static_cast<size_t>(programDescriptorLength));
    p += programDescriptorLength;
    programInfo = programDescriptorLength;
  }
  s[10] = static_cast<uint8_t>(0xF0 | ((programInfo >> 8) & 0x0F));
  s[11] = static_cast<uint8_t>(programInfo);
  for (int i = 0; i < count; ++i) {
    const LTsStream& st = streams[i];
    int n = st.descriptors ? st.descriptorLength : 0;
    // The first stream that doesn't fit ends the list, even if a later, shorter one would.
    if (p + 5 + n > limit) break;
    p[0] = st.streamType;
    p[1] = static_cast<uint8_t>(0xE0 | ((st.pid >> 8) & 0x1F));
    p[2] = static_cast<uint8_t>(st.pid);
    p[3] = static_cast<uint8_t>(0xF0 | ((n >> 8) & 0x0F));
    p[4] = static_cast<uint8_t>(n);
    if (n) std::memcpy(p + 5, st.descriptors, static_cast<size_t>(n));
    p += 5 + n;
  }
  FinishSection(packet, s, p);
}
