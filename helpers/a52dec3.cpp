// AC-3 decoder program: "a52dec3 -o raw". Each input packet is an 8-byte
// little-endian length and AC-3 bytes, split anywhere (a frame cut at the
// end of one packet is finished by the next); each answer is a 4-byte
// little-endian length and the PCM of the frames completed, 16-bit stereo
// at the stream's own rate.
#include <cstring>

#include "FramedLoop.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "-o") != 0 || std::strcmp(argv[2], "raw") != 0) return 2;
  PcmDecoder decoder;
  if (!decoder.Open("ac3", nullptr, 0, 0, 0, 2, 0, true)) return 1;
  return RunFramedLoop(&decoder);
}
