/*
 * Walks the chunks of a RIFF file one header per call, with position as the cursor that carries
 * over between calls. A false answer alone only means that one chunk did not match, so the walk
 * can go on until FindChunk answers true or ended is set.
 */
#include "audio/RiffReader.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"

LRiffReader::LRiffReader(LFileHandle riffFile, const char id[4], const char form[4], uint64_t start)
    : position(start), file(riffFile) {
  std::memcpy(wantedId, id, 4);
  std::memcpy(wantedForm, form, 4);
}

bool LRiffReader::FindChunk() {
  uint8_t header[12];
  uint64_t got = 0;
  if (!PlatformReadFileAt(file, header, 8, position, &got) || got < 8) {
    ended = true;
    return false;
  }
  uint64_t size = LoadLE32(header + 4);
  // RIFF pads an odd chunk with one byte that its size does not count: a size of 5 occupies 6
  // bytes, a size of 6 stays 6.
  uint64_t body = (size + 1) & ~uint64_t{1};
  uint64_t start = position;
  position += 8;
  if (std::memcmp(header, wantedId, 4) != 0) {
    position += body;
    return false;
  }
  if (!PlatformReadFileAt(file, header + 8, 4, position, &got) || got < 4) {
    ended = true;
    return false;
  }
  position += 4;
  if (std::memcmp(header + 8, wantedForm, 4) != 0) {
    // The four bytes of the form type were part of the chunk.
    position += body >= 4 ? body - 4 : 0;
    return false;
  }
  chunkStart = start;
  chunkEnd = start + 8 + body;
  return true;
}
