// Feeds arbitrary bytes to the still-image decoders: the first byte picks
// the file type, the rest is the file.
#include <cstddef>
#include <cstdint>

#include "base/bytes/MemoryStreams.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int32_t kTypes[] = {0, 2, 4, 12, 37, 40};
  if (size < 1) return 0;
  LSilentProgressSink sink;
  LImageBuffer target;
  auto* stream = new LMemoryReadStream(data + 1, size - 1);
  LImageDecodeRequest request{stream, kTypes[data[0] % 6], &target, 0};
  DecodeImage(sink, request);
  stream->Release();
  return 0;
}
