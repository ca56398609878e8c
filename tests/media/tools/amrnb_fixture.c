/* Test fixture maker: encodes 16-bit mono 8000 Hz PCM into an AMR-NB file
 * ("#!AMR\n" and storage-format frames) with libopencore-amrnb, stepping
 * through the eight speech modes so that every frame size occurs.
 * Usage: amrnb_fixture <input.s16> <output.amr> */
#include <stdio.h>

#include <opencore-amrnb/interf_enc.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* in = fopen(argv[1], "rb");
  FILE* out = fopen(argv[2], "wb");
  if (!in || !out) return 1;
  void* encoder = Encoder_Interface_init(0);
  if (!encoder) return 1;
  fwrite("#!AMR\n", 1, 6, out);
  short speech[160];
  unsigned char frame[64];
  int index = 0;
  while (fread(speech, sizeof speech, 1, in) == 1) {
    int n = Encoder_Interface_Encode(encoder, (enum Mode)(index++ % 8), speech, frame, 0);
    if (n <= 0 || fwrite(frame, 1, (size_t)n, out) != (size_t)n) return 1;
  }
  Encoder_Interface_exit(encoder);
  fclose(in);
  return fclose(out) == 0 ? 0 : 1;
}
