// libFuzzer target: the content probes on any bytes answer yes or no,
// never crash or read past the file.
#include <cstddef>
#include <cstdint>

#include "MemoryFilePath.h"
#include "media/ContentProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFilePath file(data, size);
  if (!file.ok()) return 0;
  IsIsoMediaFile(file.path());
  IsAnimatedGifFile(file.path());
  IsAnimatedWebPFile(file.path());
  return 0;
}
