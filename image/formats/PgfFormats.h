// PGF (Progressive Graphics File) images through libpgf: 8-bit RGB and RGBA
// read into BGR24 and BGRA32; written from BGR24 or BGRA32, other formats
// converted first. Mode 0 lossless, 1 the quality's low byte (0 lossless,
// larger is coarser); other modes fail before a byte is written.
#pragma once

#include "image/ImageCodec.h"

int DecodePgfImage(LProgressSink& sink, LImageCodecRequest& request);
int EncodePgfImage(LProgressSink& sink, const LImageBuffer& source, const LPgfSaveOptions& options,
                   LByteStream* stream);
