/*
 * Runs the image codecs on memory blocks. Loading and saving take the same path: the memory type
 * code is mapped to the codec's type number, a stream is put around the block, and a request is
 * run with a silent progress sink before the stream is released.
 */
#include "image/still/ImageMemory.h"

#include <new>

#include "base/bytes/MemoryStreams.h"
#include "base/threads/SilentProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/ImageCodec.h"

int32_t MapMemoryImageType(LMemoryImageType code) {
  static constexpr int32_t kTypes[17] = {4, 0, 2, 9, 12, 13, 14, 15, 16, 17, 18, 35, 36, 37, 39, -1, 38};
  return code >= 0 && code < 17 ? kTypes[code] : -1;
}

int32_t LoadImageFromMemory(LImageBuffer& destination, const void* data, uint64_t size, LMemoryImageType code) {
  const int32_t type = MapMemoryImageType(code);
  // The cast turns the -1 of an unmapped code, such as 15, into a huge value, so the same
  // comparison refuses it.
  if (static_cast<uint32_t>(type) > 40 || !data || size == 0) return 0;
  LMemoryReadStream* stream = new (std::nothrow) LMemoryReadStream(data, size);
  if (!stream) return 0;
  LSilentProgressSink sink;
  LImageDecodeRequest request{stream, type, &destination, 0};
  const int result = DecodeImage(sink, request);
  stream->Release();
  // Every failure is reported as 0, so the bit depth doubles as the success flag.
  return result == 0 ? request.sourceBitDepth : 0;
}

void SaveImageToMemory(const LImageBuffer& source, LStringA& block, LMemoryImageType code,
                       const LImageSaveOptions& options) {
  // Emptied before any check, so that each early return also leaves an empty block.
  block = LStringA();
  const int32_t type = MapMemoryImageType(code);
  if (static_cast<uint32_t>(type) > 40) return;
  LMemoryWriteStream* stream = new (std::nothrow) LMemoryWriteStream(&block);
  if (!stream) return;
  LSilentProgressSink sink;
  LImageEncodeRequest request{&source, type, &options, stream};
  const int result = EncodeImage(sink, request);
  stream->Release();
  // Callers judge the outcome by the block alone: a writer that failed half
  // way must not leave the bytes it had written.
  if (result != 0) block = LStringA();
}

void EncodeImageAsPng(const LImageBuffer& image, LStringA& block) {
  const LImageSaveOptions defaults;
  SaveImageToMemory(image, block, kMemoryImagePng, defaults);
}
