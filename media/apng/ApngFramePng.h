// One APNG animation frame as a standalone PNG image: signature, an IHDR
// with the frame's size, the header chunks met before the first frame
// (PLTE, tRNS, gAMA...), one IDAT holding the frame's data chunks joined
// (fdAT sequence numbers dropped) and IEND.
#pragma once

#include <cstdint>
#include <vector>

class LBufferedFile;

// length (big-endian), the type, the data (copied from data unless the type
// is IDAT, whose data the caller placed at destination + 8) and the CRC-32
// over type and data. Returns true.
bool WritePngChunk(uint32_t type, uint8_t* destination, const uint8_t* data, uint32_t length);

// With the file positioned at the chunk after a frame's fcTL: builds the
// frame's PNG into png and leaves the file at the next fcTL or IEND chunk.
// The data chunks are fdAT when the first one is, else IDAT; other chunks
// in between are skipped. False, png empty, for a file that ends (or a
// chunk that reaches past fileSize) before fcTL or IEND, a frame without
// data or data beyond 2^31 bytes.
bool BuildApngFramePng(LBufferedFile& file, uint64_t fileSize, const uint8_t ihdr[25], uint32_t frameWidth,
                       uint32_t frameHeight, const uint8_t* headerChunks, uint64_t headerLength,
                       std::vector<uint8_t>& png);
