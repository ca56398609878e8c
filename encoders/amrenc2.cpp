// The AMR-NB encoder program over libopencore-amrnb: 8000 Hz mono 16-bit
// PCM on standard input, the AMR storage format ("#!AMR\n" and frames of the
// mode's size) on standard output. Command line: <mode name> - -
#include <signal.h>

#include <cstdint>
#include <cstring>

extern "C" {
#include <opencore-amrnb/interf_enc.h>
}

#include "encoders/StdPipes.h"

namespace {

struct LAmrMode {
  const char* name;
  Mode mode;
};

constexpr LAmrMode kModes[] = {{"MR475", MR475}, {"MR515", MR515}, {"MR59", MR59},   {"MR67", MR67},
                               {"MR74", MR74},   {"MR795", MR795}, {"MR102", MR102}, {"MR122", MR122}};

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  if (argc < 2) return 1;
  const LAmrMode* mode = nullptr;
  for (const LAmrMode& m : kModes)
    if (!strcmp(argv[1], m.name)) mode = &m;
  if (!mode) return 1;
  void* state = Encoder_Interface_init(0);
  if (!state) return 1;
  int result = WriteAll(1, "#!AMR\n", 6) ? 0 : 1;
  uint8_t pcm[320];
  while (result == 0) {
    size_t have = 0;
    while (have < sizeof(pcm)) {
      size_t got = ReadSome(0, pcm + have, sizeof(pcm) - have);
      if (got == 0) break;
      have += got;
    }
    if (have == 0) break;
    short speech[160] = {};
    for (size_t s = 0; s < have / 2; ++s) speech[s] = static_cast<short>(pcm[2 * s] | (pcm[2 * s + 1] << 8));
    unsigned char out[64];
    int n = Encoder_Interface_Encode(state, mode->mode, speech, out, 0);
    if (n <= 0 || !WriteAll(1, out, static_cast<size_t>(n))) result = 1;
    if (have < sizeof(pcm)) break;
  }
  Encoder_Interface_exit(state);
  return result;
}
