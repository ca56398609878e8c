// ISO base media boxes in memory: box headers and the walk over a parent's
// children, the MPEG-4 elementary-stream descriptors, the AAC
// AudioSpecificConfig and the codec kinds of sample-entry codes.
#pragma once

#include <cstdint>

#include "base/bytes/ByteOrder.h"

// One box found in memory. Field offsets in the standard's tables count from
// the start of a box with an 8-byte header; base points so that base + k is
// that field whatever the header's real size (64-bit sizes and "uuid" boxes
// have longer ones), and length counts the bytes from base to the box's end.
struct LMp4Box {
  uint32_t type = 0;  // four characters, big-endian (FourCCBE)
  const uint8_t* base = nullptr;
  uint64_t length = 0;  // at least 8

  const uint8_t* Payload() const { return base + 8; }
  uint64_t PayloadSize() const { return length - 8; }
  bool Has(uint64_t offset, uint64_t bytes) const { return offset <= length && bytes <= length - offset; }
  uint8_t U8(uint64_t offset) const { return base[offset]; }
  uint16_t U16(uint64_t offset) const { return LoadBE16(base + offset); }
  uint32_t U32(uint64_t offset) const { return LoadBE32(base + offset); }
  uint64_t U64(uint64_t offset) const { return LoadBE64(base + offset); }
};

enum LMp4ChildResult {
  kMp4ChildFound,
  kMp4ChildEnd,        // no bytes left
  kMp4ChildStray,      // 1 to 7 bytes left, too few for a header
  kMp4ChildTruncated,  // a size of 0, below its header, or beyond the bytes left
};

// Reads the child box at *cursor with remaining bytes left in the parent and
// on success moves both past it. Sizes of 1 take the 64-bit size that
// follows; "uuid" boxes skip their 16-byte extended type.
LMp4ChildResult NextMp4ChildBox(const uint8_t** cursor, uint64_t* remaining, LMp4Box* box);

// Finds the first direct child of the given type among the bytes; false when
// the walk ends without it.
bool FindMp4ChildBox(const uint8_t* data, uint64_t size, uint32_t type, LMp4Box* box);

// What the elementary-stream descriptors of an "esds" payload say.
struct LMp4EsDescriptors {
  bool hasDecoderConfig = false;
  uint8_t objectType = 0;
  const uint8_t* specificInfo = nullptr;  // decoder specific info, inside the payload
  uint64_t specificInfoSize = 0;
};

// Walks the descriptors of an "esds" or "m4ds" payload (version and flags
// first): ES descriptor (tag 3), decoder config (tag 4), decoder specific
// info (tag 5), SL config (tag 6). Lengths are one byte, or four when the
// first is 0x80, 0x81 or 0xFE; none is followed past the payload.
LMp4EsDescriptors ParseEsDescriptors(const uint8_t* payload, uint64_t size);

// Codec kind of an object type of a decoder config descriptor for a video
// or an audio track; 0 for others.
int32_t Mp4ObjectTypeToCodec(uint8_t objectType, bool video);

struct LAacConfig {
  uint32_t objectType = 0;
  uint32_t sampleRate = 0;  // 0 for the reserved indexes 13 and 14
  uint32_t channelConfiguration = 0;
};

// The leading fields of an AAC AudioSpecificConfig; false when the bytes end
// before them.
bool ParseAacConfig(const uint8_t* data, uint64_t size, LAacConfig* config);

// Codec kinds of sample-entry codes; 0 for unknown codes.
int32_t Mp4AudioEntryCodec(uint32_t code);
int32_t Mp4VideoEntryCodec(uint32_t code);
