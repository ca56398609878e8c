// JPEG XR images through jxrlib's programs JxrDecApp and JxrEncApp.
#pragma once

#include "image/ImageCodec.h"

// BGR24 or BGRA32, reporting 24 or 32.
int DecodeJpegXrImage(LProgressSink& sink, LImageCodecRequest& request);
// Quality in percent, clamped to 0..100; compression 0 or quality 100 code
// losslessly. RGB565 goes through BGR24, other formats through BGRA32.
int EncodeJpegXrImage(LProgressSink& sink, const LImageBuffer& source, const LJpegXrSaveOptions& options,
                      LByteStream* stream);
