/*
 * Offers one request to a list of inputs until one of them answers true.
 */
#include "audio/AudioStream.h"

bool ControlInputs(const LAudioSourceRef* inputs, int32_t count, int32_t code, void* data, int64_t extra) {
  for (int32_t i = 0; i < count; ++i) {
    if (inputs[i] && inputs[i]->Control(code, data, extra)) return true;
  }
  return false;
}
