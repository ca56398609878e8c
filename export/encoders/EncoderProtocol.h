// The binary protocol between the program and its video encoder programs
// ("x264enc7x64", "x265enc3x64"): command words, block layouts and the
// marker. Shared by both sides; everything on the wire is little-endian.
#pragma once

#include <cstdint>

// Ends every block the program sends and sits at a fixed place of every answer.
inline constexpr uint32_t kEncoderProtocolMarker = 0x51565845;  // "EXVQ" read little-endian

enum LEncoderCommand : uint32_t {
  kEncoderCommandOpen = 1,
  kEncoderCommandFrame = 2,
  kEncoderCommandFlush = 3,
  kEncoderCommandClose = 4,
};

// The open block of the H.264 encoder (after command word 1).
inline constexpr uint32_t kX264OpenBlockSize = 335;
inline constexpr uint32_t kX264OpenGlobalHeader = 0;  // 1 byte
inline constexpr uint32_t kX264OpenWidth = 1;
inline constexpr uint32_t kX264OpenHeight = 5;
inline constexpr uint32_t kX264OpenAspectNum = 9;
inline constexpr uint32_t kX264OpenAspectDen = 13;
inline constexpr uint32_t kX264OpenTimeBaseNum = 17;
inline constexpr uint32_t kX264OpenTimeBaseDen = 21;
inline constexpr uint32_t kX264OpenCrf = 25;  // double
inline constexpr uint32_t kX264OpenThreads = 33;
inline constexpr uint32_t kX264OpenMemoryName = 37;  // 256 bytes, UTF-8, zero-terminated
inline constexpr uint32_t kX264OpenFlagA = 293;
inline constexpr uint32_t kX264OpenProfile = 294;  // 20 bytes, zero-terminated
inline constexpr uint32_t kX264OpenLevel = 314;
inline constexpr uint32_t kX264OpenFlagB = 318;
inline constexpr uint32_t kX264OpenBitrate = 319;     // kbit/s
inline constexpr uint32_t kX264OpenMaxBitrate = 323;  // kbit/s, -1 none
inline constexpr uint32_t kX264OpenKeyInterval = 327;  // -1 the encoder's choice
inline constexpr uint32_t kX264OpenMarker = 331;

// The open block of the H.265 encoder.
inline constexpr uint32_t kX265OpenBlockSize = 401;
inline constexpr uint32_t kX265OpenBitsPerFrame = 33;
inline constexpr uint32_t kX265OpenPreset = 41;  // 16 bytes
inline constexpr uint32_t kX265OpenMemoryName = 141;
inline constexpr uint32_t kX265OpenMarker = 397;

inline constexpr uint32_t kEncoderMemoryNameBytes = 256;

// The open answer: private data length and the marker, then the data.
inline constexpr uint32_t kEncoderOpenAnswerSize = 8;

// The frame block (after command word 2).
inline constexpr uint32_t kEncoderFrameBlockSize = 57;
inline constexpr uint32_t kFramePlaneOffsets = 0;  // three uint32
inline constexpr uint32_t kFramePlaneSizes = 12;
inline constexpr uint32_t kFramePlaneRowBytes = 24;
inline constexpr uint32_t kFrameTotal = 36;  // the output area starts here
inline constexpr uint32_t kFrameRoom = 40;   // bytes left for the output
inline constexpr uint32_t kFrameTime = 44;   // int64 ms
inline constexpr uint32_t kFrameMarker = 52;
inline constexpr uint32_t kFrameForceKey = 56;

// The flush block (after command word 3): output offset, room, marker.
inline constexpr uint32_t kEncoderFlushBlockSize = 20;

// The answer to a frame or a flush.
inline constexpr uint32_t kEncoderAnswerSize = 29;
inline constexpr uint32_t kAnswerSize = 0;  // int64, 0: no access unit
inline constexpr uint32_t kAnswerPts = 8;
inline constexpr uint32_t kAnswerDts = 16;
inline constexpr uint32_t kAnswerKey = 24;
inline constexpr uint32_t kAnswerMarker = 25;

// Little-endian field access of the blocks.
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetLe32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline uint64_t GetLe64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
