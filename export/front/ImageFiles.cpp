#include "export/front/ImageFiles.h"

#include <new>

#include "base/CheckedAlloc.h"
#include "base/FileOps.h"
#include "base/FileStreams.h"
#include "base/MemoryStreams.h"
#include "base/SilentProgressSink.h"
#include "base/Strings.h"
#include "frame/ImageFileType.h"
#include "image/ImageCodec.h"

bool LoadImageFromFile(LImageBuffer* picture, const char16_t* path) {
  picture->Reset();
  int32_t type = -1;
  if (!GetImageTypeFromExtension(type, path, kImageTypeForReading)) return false;
  LFileReadStream* stream = new (std::nothrow) LFileReadStream;
  if (!stream) {
    ReportAllocationFailure();
    return false;
  }
  bool ok = false;
  if (stream->Open(path, 0)) {
    LSilentProgressSink sink;
    LImageDecodeRequest request{stream, type, picture, 0};
    ok = DecodeImage(sink, request) == 0 && picture->IsValid();
  }
  stream->Release();
  if (!ok) picture->Reset();
  return ok;
}

bool SaveImageToFile(const LImageBuffer& picture, const char16_t* path, int32_t type,
                     const LImageSaveOptions* options) {
  LStringA bytes;
  LMemoryWriteStream* stream = new (std::nothrow) LMemoryWriteStream(&bytes);
  if (!stream) {
    ReportAllocationFailure();
    return false;
  }
  LSilentProgressSink sink;
  LImageEncodeRequest request{&picture, type, options, stream};
  int result = EncodeImage(sink, request);
  stream->Release();
  if (result != 0 || bytes.length == 0 || bytes.length > 0xFFFFFFFFu) return false;
  return WriteWholeFile(path, bytes.data, static_cast<uint32_t>(bytes.length));
}
