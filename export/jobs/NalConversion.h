// Repackaging of H.264/H.265 for the container writers: decoder
// configuration records (avcC, hvcC) into Annex B parameter sets,
// length-prefixed access units into start-code form, and the size an
// Annex B unit stream takes once length-prefixed.
#pragma once

#include <cstdint>

#include "export/jobs/StreamPacket.h"

inline constexpr int32_t kNalCodecH264 = 1;
inline constexpr int32_t kNalCodecH265 = 20;

// codec 1 (H.264) writes 3-byte start codes, 20 (H.265) 4-byte ones and only
// its VPS, SPS and PPS arrays. A record that does not begin with 1 is
// already Annex B and is copied (NAL length size 0). False for an empty or
// malformed record, another codec or a failed allocation; out is emptied
// first.
bool DecoderConfigToAnnexB(int32_t codec, const uint8_t* config, uint64_t length, LPacketBuffer* out,
                           int32_t* nalLengthSize);

// Units of nalLengthSize-byte big-endian lengths become 00 00 00 01 units;
// a key frame gets the parameter sets first. out takes the packet's timing
// and points into buffer. False (out untouched) for an empty packet, a
// length size outside 1..4, a zero-length unit or one that runs past the
// packet.
bool LengthPrefixedToAnnexB(int32_t nalLengthSize, const LStreamPacket& packet, const uint8_t* parameterSets,
                            uint64_t parameterSetsLength, LPacketBuffer* buffer, LStreamPacket* out);

// The bytes AnnexBToLengthPrefixed writes for the data: each unit + 4,
// trailing zeros dropped, empty units skipped; the length itself when there
// is no start code.
int64_t AnnexBLengthPrefixedSize(const uint8_t* data, uint64_t length);
