// HEIF and HEIC photos through libheif's programs heif-convert and heif-enc.
#pragma once

#include "image/ImageCodec.h"

// The primary image as BGR24 or BGRA32, with the PNG reader's bit depth.
int DecodeHeifImage(LProgressSink& sink, LImageCodecRequest& request);
// Lossless 1: "-L -p chroma=444 --matrix_coefficients=0"; otherwise the
// quality 0-100 (outside it gives 2 before anything runs).
int EncodeHeifImage(LProgressSink& sink, const LImageBuffer& source, const LHeifSaveOptions& options,
                    LByteStream* stream);
