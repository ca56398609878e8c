// One animation frame of an APNG file turned into a standalone PNG: the
// signature, an IHDR with the frame's own size, the chunks every frame
// carries (palette, transparency, gamma...), one IDAT holding all the
// frame's IDAT or fdAT data (sequence numbers removed) and IEND.
#pragma once

#include <cstdint>
#include <vector>

class LBufferedFile;

// Writes one chunk at destination: length, type, data, CRC. For IDAT the
// data is already at destination + 8 and is not copied.
void WritePngChunk(uint32_t type, uint8_t* destination, const uint8_t* data, uint32_t length);

// Called with the file at the chunk after a frame's fcTL; leaves it at the
// chunk that ends the frame (the next fcTL or IEND). ihdrFields: the five
// one-byte fields of the animation's IHDR. False for a frame without data,
// a chunk longer than the bytes left, or a file that ends first.
bool AssembleApngFramePng(LBufferedFile& file, uint32_t width, uint32_t height, const uint8_t ihdrFields[5],
                          const std::vector<uint8_t>& headerChunks, std::vector<uint8_t>& out);
