// The layout of "lsdf" chunk files shared by their writer, reader and
// in-place updater: a 12-byte file header, one root chunk of 12-byte chunk
// headers {tag, type, 64-bit length} and payloads, and a 4-byte trailer.
#pragma once

#include <cstdint>

#include "base/bytes/ByteOrder.h"

inline constexpr uint32_t kSdfMagic = FourCC("lsdf");
inline constexpr uint16_t kSdfVersion = 1;
inline constexpr int64_t kSdfFileHeaderSize = 12;
inline constexpr int64_t kSdfChunkHeaderSize = 12;
inline constexpr int64_t kSdfRootLengthOffset = 16;  // the root header's length field
inline constexpr int64_t kSdfRootDataOffset = 24;
inline constexpr int64_t kSdfTrailerSize = 4;
// A chunk whose tag is this is deleted: free space readers skip.
inline constexpr uint16_t kSdfDeletedTag = 0xFFFF;

// File kinds of the owners.
inline constexpr uint32_t kSdfKindAudioAnalysis = 43;
inline constexpr uint32_t kSdfKindNeuralNetwork = 45;
inline constexpr uint32_t kSdfKindImageSequence = FourCC("imsq");

enum LSdfType : uint16_t {
  kSdfContainer = 0,
  kSdfByte = 1,
  kSdfInt32 = 2,
  kSdfInt64 = 3,
  kSdfFloat = 4,
  kSdfDouble = 5,
  kSdfString = 6,  // narrow text with its NUL
  kSdfRaw = 7,
};

// Chunk header bytes {tag, type, length}.
inline void StoreSdfChunkHeader(uint8_t* p, uint16_t tag, uint16_t type, int64_t length) {
  StoreLE16(p, tag);
  StoreLE16(p + 2, type);
  StoreLE64(p + 4, static_cast<uint64_t>(length));
}
