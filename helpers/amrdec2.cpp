// AMR narrow-band decoder program: "amrdec2 - -". Reads the AMR file magic
// "#!AMR\n" and then storage-format frames from standard input; writes 320
// bytes of 16-bit mono PCM at 8000 Hz per frame, silence for a frame that
// carries no speech.
#include <cstring>
#include <vector>

#include "PcmDecoder.h"
#include "PipeIo.h"

namespace {
constexpr int kFrameBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
constexpr size_t kPcmBytes = 320;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "-") != 0 || std::strcmp(argv[2], "-") != 0) return 2;
  char magic[6];
  if (!ReadInput(magic, 6) || std::memcmp(magic, "#!AMR\n", 6) != 0) return 1;
  PcmDecoder decoder;
  if (!decoder.Open("amrnb", nullptr, 0, 8000, 1, 1, 8000)) return 1;
  std::vector<uint8_t> pcm;
  uint8_t frame[32];
  for (;;) {
    if (!ReadInput(frame, 1)) return 0;
    int size = kFrameBytes[(frame[0] >> 3) & 0x0F];
    if (size > 0 && !ReadInput(frame + 1, static_cast<size_t>(size))) return 1;
    pcm.clear();
    if (!decoder.Decode(frame, 1 + size, &pcm)) return 1;
    pcm.resize(kPcmBytes, 0);  // exactly one frame's samples, whatever came out
    if (!WriteOutput(pcm.data(), kPcmBytes)) return 1;
  }
}
