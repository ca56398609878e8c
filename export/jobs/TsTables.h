// The transport stream's program tables and fill: the PAT and PMT packets
// (ISO/IEC 13818-1, with their CRC-32) and the adaptation-field stuffing
// that lets a short payload fill its packet.
#pragma once

#include <cstdint>

#include "export/jobs/TransportPacket.h"

struct LTsProgram {
  uint16_t number;
  uint16_t pmtPid;
};

struct LTsStream {
  uint8_t streamType;  // 0x1B H.264, 0x0F AAC (ADTS), 0x80 Blu-ray LPCM, ...
  uint16_t pid;
  const uint8_t* descriptors = nullptr;
  int descriptorLength = 0;
};

// CRC-32 of the MPEG tables (polynomial 0x04C11DB7, initial all ones, no
// reflection, no final inversion).
uint32_t MpegCrc32(const uint8_t* data, uint64_t length);

// Grows the packet's adaptation field with stuffing so that header and
// payloadBytes fill the 188 bytes; nothing when they already do or would
// not fit.
void AddTsStuffing(LTsPacket* packet, int payloadBytes);

// A whole 188-byte packet on PID 0: the PAT (transport stream id 1,
// version 0, current) listing the programs in order, 0xFF fill. Programs
// that do not fit are left out.
void BuildPat(uint8_t* packet, const LTsProgram* programs, int count, uint8_t continuity);

// A whole 188-byte packet on pmtPid: the PMT of program 1 (version 0,
// current, PCR PID 0x1001) with the program descriptors and the streams as
// long as they fit, 0xFF fill.
void BuildPmt(uint8_t* packet, uint16_t pmtPid, const uint8_t* programDescriptors, int programDescriptorLength,
              const LTsStream* streams, int count, uint8_t continuity);
