// The frame rate and frame count in the header of an uncompressed SWF file,
// which FFmpeg's SWF reader does not turn into a duration.
#pragma once

#include <cstdint>

struct LSwfTiming {
  double rate = 25.0;  // frames per second; 25 when the header says 0
  uint32_t frames = 0;
};

// From the file's first bytes: "FWS", version, length, the frame rectangle,
// then the 8.8 rate (fraction / 256) and the frame count. False for other
// signatures (compressed files) or too few bytes.
bool ReadSwfTiming(const uint8_t* bytes, uint64_t size, LSwfTiming* timing);

// The whole uncompressed file: the header as above, then every tag to the
// end, sprites' nested tags included (at most 16 deep). False for a tag cut
// short or too short for its fields.
bool ReadSwfFile(const uint8_t* bytes, uint64_t size, LSwfTiming* timing);
