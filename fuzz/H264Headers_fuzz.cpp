// libFuzzer target: any bytes searched for an H.264 sequence parameter set
// and parsed, and parsed directly as one, never read past their end.
#include <cstddef>
#include <cstdint>

#include "media/h264/H264BitReader.h"
#include "media/h264/H264Headers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t width = 0, height = 0;
  ParseH264SpsPictureSize(data, size, &width, &height);
  LH264BitReader reader(data, size);
  static LH264Sps sps;
  ParseH264Sps(reader, sps);
  return 0;
}
