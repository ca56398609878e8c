// The codec frame: the records handed to the still-image codecs and the two
// dispatchers that pick a codec by file type. Streams are the system's byte
// streams (memory or file); results are 0 done, 1 cancelled, 2 failed.
#pragma once

#include <cstdint>

#include "image/ImageSaveOptions.h"

class LByteStream;
class LProgressSink;
struct LImageBuffer;

struct LImageDecodeRequest {
  LByteStream* stream = nullptr;
  int32_t type = -1;  // LImageFileType
  LImageBuffer* target = nullptr;
  int32_t sourceBitDepth = 0;  // written by DecodeImage; 0 when the codec reports none
};

struct LImageEncodeRequest {
  const LImageBuffer* source = nullptr;
  int32_t type = -1;
  const LImageSaveOptions* options = nullptr;  // null: the defaults
  LByteStream* stream = nullptr;
};

// The request most decoders receive.
struct LImageCodecRequest {
  LByteStream* stream = nullptr;
  LImageBuffer* target = nullptr;
  int32_t sourceBitDepth = 0;
};

int DecodeImage(LProgressSink& sink, LImageDecodeRequest& request);
int EncodeImage(LProgressSink& sink, const LImageEncodeRequest& request);
