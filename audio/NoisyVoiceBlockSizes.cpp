/*
 * Stores two constants through its pointers, neither of which may be null.
 */
#include "audio/NoisyVoiceBlockSizes.h"

void NoisyVoiceBlockSizes(int32_t* first, int32_t* second) {
  *first = 1024;
  *second = 2048;
}
