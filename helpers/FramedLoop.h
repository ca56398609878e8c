// The loop of the length-framed decoder programs: 8-byte little-endian
// lengths with packets in, 4-byte little-endian lengths with PCM out, one
// answer per packet, until the input ends.
#pragma once

#include <cstdint>
#include <vector>

#include "PcmDecoder.h"
#include "PipeIo.h"

// Packets above this are refused (a damaged length would ask for gigabytes).
inline constexpr uint64_t kLargestPacket = 16u << 20;

// Called with the first packet when the decoder is not open yet, to open it
// from what the packet shows; false ends the program.
using FirstPacketOpener = bool (*)(PcmDecoder* decoder, const uint8_t* packet, int size);

inline int RunFramedLoop(PcmDecoder* decoder, FirstPacketOpener opener = nullptr) {
  std::vector<uint8_t> packet, pcm;
  for (;;) {
    uint8_t length[8];
    if (!ReadInput(length, 8)) return 0;
    uint64_t n = 0;
    for (int i = 7; i >= 0; --i) n = n << 8 | length[i];
    if (n == 0 || n > kLargestPacket) return 1;
    packet.resize(n);
    if (!ReadInput(packet.data(), n)) return 1;
    pcm.clear();
    if (!decoder->IsOpen() && (!opener || !opener(decoder, packet.data(), static_cast<int>(n)))) return 1;
    if (!decoder->Decode(packet.data(), static_cast<int>(n), &pcm)) return 1;
    uint32_t size = static_cast<uint32_t>(pcm.size());
    uint8_t header[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size >> 16),
                         static_cast<uint8_t>(size >> 24)};
    if (!WriteOutput(header, 4) || !WriteOutput(pcm.data(), pcm.size())) return 1;
  }
}
