// The format codecs the dispatchers call, one routine per format and
// direction; each returns 0 done, 1 cancelled, 2 failed.
#pragma once

#include <cstdint>

#include "image/ImageCodec.h"

// JPEG and JPS (libjpeg), with EXIF orientation and JFIF density.
int DecodeJpegImage(LProgressSink& sink, LImageCodecRequest& request);
// PNG (libpng), with the orientation of an eXIf chunk and pHYs.
int DecodePngImage(LProgressSink& sink, LImageCodecRequest& request);
// The first directory of a TIFF file (libtiff).
int DecodeTiffImage(LProgressSink& sink, LImageCodecRequest& request);
int DecodeBmpImage(LProgressSink& sink, LImageCodecRequest& request);
// The first image of a GIF file on its logical screen.
int DecodeGifImage(LProgressSink& sink, LImageCodecRequest& request);
// The second picture of a multi-picture JPEG.
int DecodeMpoImage(LProgressSink& sink, LImageCodecRequest& request);

// Quality is passed unchanged to the library (clamped to 1..100 there).
int EncodeJpegImage(LProgressSink& sink, const LImageBuffer& source, int32_t quality, LByteStream* stream);
int EncodePngImage(LProgressSink& sink, const LImageBuffer& source, const LPngSaveOptions* options,
                   LByteStream* stream);
int EncodeTiffImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream);
int EncodeBmpImage(LProgressSink& sink, const LImageBuffer& source, const LBmpSaveOptions& options,
                   LByteStream* stream);
